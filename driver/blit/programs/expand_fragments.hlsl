// Pixel 9: a fragment mask expanded by drawing. Each sample of the target takes the fragment of the source that the mask
// names for it; a sample named to no fragment keeps its own.
Texture2DMS<float4> source : register(t0);
Texture2D<uint2> mask : register(t1);  // the fragment numbers of 64 bits in two words
cbuffer Pixel : register(b0) {
  uint bits;       // of each sample's number
  uint fragments;  // stored
};

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0, uint sample : SV_SampleIndex) : SV_Target {
  const int2 texel = int2(coord.xy);
  const uint2 numbers = mask.Load(int3(texel, 0));
  const uint bit = sample * bits;
  const uint fragment = (bit < 32 ? numbers.x >> bit : numbers.y >> (bit - 32)) & ((1u << bits) - 1);
  return source.Load(texel, fragment < fragments ? fragment : sample);
}
