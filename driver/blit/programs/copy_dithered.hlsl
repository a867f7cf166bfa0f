// Pixel 24: a two-dimensional copy with an ordered dither added to its colour, so that a target of fewer bits shows
// no bands. The dither texture repeats every 16 texels of the source rectangle, by the scale that the constants give.
Texture2D<float4> source : register(t0);
Texture2D<float> dither : register(t1);
SamplerState filter : register(s0);
SamplerState repeat : register(s1);
cbuffer Pixel : register(b0) { float4 ditherScale; };

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  const float4 colour = source.SampleLevel(filter, coord.xy, 0);
  const float offset = dither.SampleLevel(repeat, coord.xy * ditherScale.xy, 0);
  return float4(colour.rgb + offset, colour.a);
}
