// Compute 11: a rectangle of an image of a packed format into a linear destination seen as one integer per texel,
// each channel put back at its bits.
Texture2D<float4> source : register(t0);
RWBuffer<uint> target : register(u0);
cbuffer Compute : register(b0) {
  int4 size;      // -1 for a normalised format, else 0; destination pitch, width, height
  uint4 rect;     // destination x, y, source x, y
  uint4 masks;    // of each channel
  uint4 offsets;  // the lowest bit of each channel
  float4 scales;  // the masks as floats, for a normalised format
};

[numthreads(8, 8, 1)] void cs(uint2 id : SV_DispatchThreadID) {
  if (id.x >= uint(size.z) || id.y >= uint(size.w)) return;
  const float4 texel = source.Load(int3(rect.zw + id, 0));
  const uint4 value = size.x != 0 ? uint4(round(saturate(texel) * scales)) : asuint(texel);
  const uint4 bits = (value & masks) << offsets;
  target[(rect.y + id.y) * uint(size.y) + rect.x + id.x] = bits.x | bits.y | bits.z | bits.w;
}
