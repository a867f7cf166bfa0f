cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u ^= ((uniforms[1].z ^ 99806471u) ^ 3404579773u);
  u ^= ((uniforms[3].z & 1003192067u) | (u < v ? v : v));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((((countbits(uniforms[2].z)) ^ max(i0, uniforms[0].z)) & 1) == 0) { { uint t = c; c = a; a = t; } break; }
    [branch] if (int((v % (64u | 2))) >= int(u)) { continue; }
  } }
  [branch] if (((min(id, 2147483647u) ^ uint(int(id) >> (v & 31))) & 1) == 0) {
    [branch] if ((v & 3) != (v & 3)) {
      array[(~id) & 3] = (-array[uniforms[0].z & 3]);
      b ^= d;
    }
  }
  u = ((uniforms[0].z & uniforms[1].z) % (581614756u | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 2) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 28) % 42];
  result[id] = r;
}
