// Pixel 9: each sample of a multisampled source to the same sample of the target.
Texture2DMS<float4> source : register(t0);

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0, uint sample : SV_SampleIndex) : SV_Target {
  return source.Load(int2(coord.xy), sample);
}
