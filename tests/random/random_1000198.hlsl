cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((u - c) < typed[v & 63]) {
    b ^= d;
    a ^= array[(d | 2347330236u) & 3];
    [branch] if ((d * id) < ((id & 7) < 2 ? c : a)) {
      u += v;
      [branch] if ((u << (u & 31)) >= uint(min(int(u), int(3462607057u)))) {
        array[max(b, b) & 3] = (a << (((id & 7) < 4 ? a : b) & 31));
        d += v;
      }
      u += ((v >> (uniforms[0].z & 31)) << (168727808u & 31));
      d += u;
    }
  } else {
    b ^= ((b >> (d & 31)) | (int(b) >= int(uniforms[1].z) ? a : id));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (id < uniforms[a & 3].w) { break; }
    } }
  }
  v = ((v >> (u & 31)) | (v >> (uniforms[1].z & 31)));
  d = c;
  u = ((((u & 0u) ^ (u & u)) & 1) == 0 ? uniforms[2].z : min(v, u));
  a ^= (u - 3680736789u);
  [branch] if (((c * b) & 3) != ((int(a) < int(b) ? a : a) & 3)) {
    a = (id >= array[uniforms[1].z & 3] ? (d + 410506896u) : max(id, 178276838u));
    array[(a + id) & 3] = typed[(b / (v | 1)) & 63];
    array[(b ^ 1913343110u) & 3] = ((id & 7) < 3 ? typed[a & 63] : (d >> (b & 31)));
  } else {
    [branch] if ((((id << (65u & 31)) ^ raw.Load((uniforms[2].z & 63) * 4)) & 1) == 0) {
      a ^= d;
    } else {
      u += v;
      [branch] if (int((a | 408838156u)) < int((u + 2u))) {
        u ^= uniforms[0].z;
        v += ((uniforms[1].z >> (u & 31)) | (v ^ 255u));
        v ^= (u + 641u);
        array[(a | a) & 3] = max(id, max(a, 3856940210u));
      } else {
        u += uint(int(u) >> ((uniforms[1].z % (64u | 2)) & 31));
        v = uniforms[(uniforms[2].z & 1540587615u) & 3].w;
        v ^= (u % (16u | 2));
        b = (reversebits(a));
      }
      u ^= u;
    }
    [branch] if (int(min(c, a)) < int(typed[c & 63])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int((c * d)) >= int((uint(abs(int(c)))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 1) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 25) % 42];
  result[id] = r;
}
