// Pixel 13: depth from the red channel of a single-sampled source.
Texture2D<float4> source : register(t0);
SamplerState filter : register(s0);

float ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Depth {
  return source.SampleLevel(filter, coord.xy, 0).x;
}
