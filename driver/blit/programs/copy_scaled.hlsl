// Pixel 23: a copy scaled by the constant alpha, for blending that keeps the target's share.
Texture2D<float4> source : register(t0);
SamplerState filter : register(s0);
cbuffer Pixel : register(b0) { float4 alpha; };

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  return source.SampleLevel(filter, coord.xy, 0) * alpha;
}
