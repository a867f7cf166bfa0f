// Copies one view into another of the same length, whose descriptor drops the threads beyond its end.
RWBuffer<uint> destination : register(u0);
Buffer<uint> source : register(t0);

cbuffer Constants : register(b0) {
  uint rowWidth;
};

[numthreads(GROUP_X, GROUP_Y, 1)]
void cs(uint2 thread : SV_DispatchThreadID) {
  uint index = thread.y * rowWidth + thread.x;
  destination[index] = source[index];
}
