// Pixel 2: a two-dimensional copy, point-sampled or filtered as the sampler says.
Texture2D<float4> source : register(t0);
SamplerState filter : register(s0);

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  return source.SampleLevel(filter, coord.xy, 0);
}
