cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((v & 3) != (v & 3)) { b = (firstbithigh((countbits(d)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b ^= id;
  [forcecase] switch (u & 7) {
  case 7: {
    [forcecase] switch ((b / (1073649794u | 1)) & 7) {
    case 2: {
      b += b;
      break;
    }
    case 0: {
      c ^= uniforms[2].z;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += a;
        b ^= array[source[d % 42].w & 3];
        [branch] if (int(min(i0, i0)) < int(u)) { break; }
        c ^= id;
      } }
      break;
    }
    }
    break;
  }
  case 0: {
    { precise uint t = max(v, 65535u); c ^= t; }
    { precise uint t = (uniforms[uniforms[0].z & 3].w / (uint(int(uniforms[1].z) >> (b & 31)) | 1)); d = t; }
    break;
  }
  }
  { precise uint t = ((v | c) - (id ^ b)); c += t; }
  array[uint(max(int(a), int(d))) & 3] = uint(min(int((firstbithigh(c))), int(7u)));
  [branch] if (int(uint(max(int(uniforms[1].z), int(v)))) < int((firstbitlow(u)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int(c) >= int((id & d))) { b = id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 4) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 15) % 42];
  result[id] = r;
}
