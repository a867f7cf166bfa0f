// Pixel 10: the depth of sample 0 of a multisampled source.
Texture2DMS<float4> source : register(t0);

float ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Depth {
  return source.Load(int2(coord.xy), 0).x;
}
