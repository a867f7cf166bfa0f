// Pixel 17: a copy from a volume, at the slice coordinate.
Texture3D<float4> source : register(t0);
SamplerState filter : register(s0);

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  return source.SampleLevel(filter, coord.xyz, 0);
}
