// A local array of which loads read only some dwords: the x of every element through a per-lane index, and the y of
// one element at a constant index, which a store through a per-lane index may have written. z and w are never read.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 v[3];
  [unroll] for (uint n = 0; n < 3; ++n) v[n] = uint4(source[(id + n) & 3], n * 11, 7, 9);
  v[id % 3].x += 5;
  v[(id + 1) % 3].y = id;
  result[id] = uint4(v[id % 2].x, v[1].y, v[2].x, v[(id + 2) % 3].x);
}
