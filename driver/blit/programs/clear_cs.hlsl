// Compute 0: the clear colour into every element of the destination's rectangle that a thread covers.
RWTexture2D<float4> target : register(u0);
cbuffer Compute : register(b0) {
  float4 color;
  uint4 rect;  // x, y, width, height
};

[numthreads(8, 8, 1)] void cs(uint2 id : SV_DispatchThreadID) {
  if (id.x >= rect.z || id.y >= rect.w) return;
  target[rect.xy + id] = color;
}
