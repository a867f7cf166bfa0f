// A query holds, for each render backend, its 64-bit count of samples at the beginning and at the end.
RWBuffer<uint2> results : register(u0);
Buffer<uint4> samples : register(t0);

cbuffer Constants : register(b0) {
  uint rowWidth;
  uint backendCount;
  uint backendMask;
  uint isBinary;
};

[numthreads(GROUP_X, GROUP_Y, 1)]
void cs(uint2 thread : SV_DispatchThreadID) {
  uint query = thread.y * rowWidth + thread.x;
  uint2 sum = 0;
  for (uint backend = 0; backend < backendCount; ++backend) {
    uint4 pair = samples[query * backendCount + backend];
    if ((backendMask >> backend) & 1) {
      uint low = pair.z - pair.x;
      sum.x += low;
      sum.y += pair.w - pair.y - (pair.z < pair.x) + (sum.x < low);
    }
  }
  results[query] = isBinary ? uint2(any(sum), 0) : sum;
}
