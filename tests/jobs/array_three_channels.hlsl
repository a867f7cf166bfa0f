// A local array of which every store writes x, y and z and no store writes w: its elements lie three dwords apart, so a
// per-lane index is multiplied by twelve bytes, not shifted.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint3 v[5];
  for (uint n = 0; n < 5; ++n) v[n] = uint3(source[(id + n) & 3] + n, n * 7, id ^ n);
  v[id % 5].y += source[id & 3];
  v[(id + 3) % 5].z = id * 3;
  const uint3 a = v[id % 5];
  const uint3 b = v[(id + 3) % 5];
  result[id] = uint4(a.x + a.y, b.z, v[(id + 1) % 5].x, a.z + b.y);
}
