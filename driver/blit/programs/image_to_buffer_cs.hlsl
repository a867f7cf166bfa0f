// Compute 2: a rectangle of an image into a linear destination of the given pitch.
Texture2D<float4> source : register(t0);
RWBuffer<float4> target : register(u0);
cbuffer Compute : register(b0) {
  uint4 size;  // destination pitch, source pitch, width, height
  uint4 rect;  // destination x, y, source x, y
};

[numthreads(8, 8, 1)] void cs(uint2 id : SV_DispatchThreadID) {
  if (id.x >= size.z || id.y >= size.w) return;
  target[(rect.y + id.y) * size.x + rect.x + id.x] = source.Load(int3(rect.zw + id, 0));
}
