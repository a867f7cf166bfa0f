// The average of the first 4 samples of a multisampled source; the coordinates count texels.
Texture2DMS<float4> source : register(t0);

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  float4 sum = 0;
  [unroll] for (int i = 0; i < 4; ++i) sum += source.Load(int2(coord.xy), i);
  return sum / 4;
}
