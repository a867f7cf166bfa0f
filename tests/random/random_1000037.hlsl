cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = ((-d) << (5u & 31)); c = t; }
  c += uint(max(int(array[b & 3]), int(a)));
  [branch] if ((uniforms[2].z & 3) != (uniforms[3].z & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (int((u * 1338928769u)) < int(u)) { c = min(min(b, c), 3150418585u); break; }
    } }
    [branch] if (array[a & 3] >= uint(int(d) >> (b & 31))) { continue; }
  } }
  d ^= (array[d & 3] / (65535u | 1));
  { precise uint t = ((b % (a | 2)) << (3897916775u & 31)); b = t; }
  c ^= d;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 22) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 34) % 42];
  result[id] = r;
}
