// Stores one value in every element of a view, whose descriptor drops the threads beyond its end.
RWBuffer<uint4> destination : register(u0);
#ifdef MASKED
Buffer<uint> before : register(t0);
#endif

cbuffer Constants : register(b0) {
  uint4 value;
  uint rowWidth;
  uint keptBits;
};

[numthreads(GROUP_X, GROUP_Y, 1)]
void cs(uint2 thread : SV_DispatchThreadID) {
  uint index = thread.y * rowWidth + thread.x;
#ifdef MASKED
  destination[index] = (before[index] & keptBits) | (value.x & ~keptBits);
#else
  destination[index] = value;
#endif
}
