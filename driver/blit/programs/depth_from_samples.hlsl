// Pixel 15: each sample's depth from the red channel of the same sample of a multisampled source.
Texture2DMS<float4> source : register(t0);

float ps(float4 position : SV_Position, float4 coord : TEXCOORD0, uint sample : SV_SampleIndex) : SV_Depth {
  return source.Load(int2(coord.xy), sample).x;
}
