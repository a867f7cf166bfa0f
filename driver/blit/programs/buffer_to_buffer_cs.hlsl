// Compute 4: a rectangle between two linear surfaces of the given pitches.
Buffer<float4> source : register(t0);
RWBuffer<float4> target : register(u0);
cbuffer Compute : register(b0) {
  uint4 size;  // destination pitch, source pitch, width, height
  uint4 rect;  // destination x, y, source x, y
};

[numthreads(8, 8, 1)] void cs(uint2 id : SV_DispatchThreadID) {
  if (id.x >= size.z || id.y >= size.w) return;
  target[(rect.y + id.y) * size.x + rect.x + id.x] = source[(rect.w + id.y) * size.y + rect.z + id.x];
}
