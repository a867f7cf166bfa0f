// A query holds its 64-bit counters as they began and as they ended. A thread makes one difference.
RWBuffer<uint2> results : register(u0);
Buffer<uint2> samples : register(t0);

cbuffer Constants : register(b0) {
  uint rowWidth;
  uint countersPerQuery;
  uint2 order;  // a nibble for each result: the counter that it comes from
};

// The top bit of a sample may only say that it has been written, and then cancels out.
uint2 Subtract(uint2 a, uint2 b) { return uint2(a.x - b.x, a.y - b.y - (a.x < b.x)); }

[numthreads(GROUP_X, GROUP_Y, 1)]
void cs(uint2 thread : SV_DispatchThreadID) {
  uint index = thread.y * rowWidth + thread.x;
  uint query = index / countersPerQuery, result = index % countersPerQuery;
  uint counter = ((result < 8 ? order.x : order.y) >> (result * 4)) & 15;
  uint begin = 2 * query * countersPerQuery + counter;
  results[index] = Subtract(samples[begin + countersPerQuery], samples[begin]);
}
