// Writes and reads of a local array at indices past its end, which a buffer gives: the array lies in memory beside
// other waves' arrays, and an index past it takes the array's last element.
StructuredBuffer<uint> far : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_GroupIndex) {
  uint items[8];
  [unroll] for (uint n = 0; n < 8; ++n) items[n] = id * 8 + n;
  items[far[0] + id * far[1]] = 7;
  result[id] = items[id % 8] + items[far[0] - id] * 1000;
}
