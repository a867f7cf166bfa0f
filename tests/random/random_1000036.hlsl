cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((countbits(b)) ^ d) & 1) == 0) {
    { precise uint t = uint(max(int(min(d, v)), int((b & id)))); b = t; }
    array[array[c & 3] & 3] = (uint(min(int(v), int(d))) >= (((b ^ v) & 1) == 0 ? v : id) ? (((d ^ id) & 1) == 0 ? d : d) : uint(int(c) >> (v & 31)));
    [branch] if ((reversebits(c)) >= b) {
      [branch] if (max(u, v) >= (u / (3613500706u | 1))) {
        { precise uint t = (firstbithigh(uint(int(c) >> (a & 31)))); c ^= t; }
      }
    }
    a += min(uint(min(int(b), int(7u))), (u << (d & 31)));
  } else {
    d ^= uint(max(int((a - b)), int((id | 255u))));
    [branch] if ((uniforms[3].z >> (v & 31)) < u) {
      [branch] if (((firstbitlow(a)) & 3) != ((c + 31u) & 3)) {
        c ^= (countbits((d % (c | 2))));
      } else {
        { precise uint t = (uint(double(int(d))) >> (u & 31)); b ^= t; }
        u += v;
      }
    }
    b += (reversebits((b * v)));
  }
  d += c;
  [branch] if (int((uniforms[1].z % (v | 2))) >= int((u | u))) {
    b += max((v >> (1u & 31)), 64u);
  } else {
    { precise uint t = (uint(max(int(d), int(3752978990u))) & 641u); c = t; }
  }
  b = ((b < b ? d : c) * 3748578632u);
  b = (c % (uint(min(int(b), int(a))) | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 27) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 19) % 42];
  result[id] = r;
}
