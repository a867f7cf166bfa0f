cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v = u;
  [branch] if ((min(u, 2624215275u) & 3) != ((v << (16u & 31)) & 3)) {
    u += uint(max(int((uniforms[3].z + u)), int(2645763600u)));
  }
  u = uint(max(int((firstbithigh(uniforms[3].z))), int((v < v ? uniforms[0].z : u))));
  a = uint(max(int((c * a)), int(a)));
  d ^= b;
  b ^= ((int(v) >= int(b) ? c : b) / (7u | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 40) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 25) % 42];
  result[id] = r;
}
