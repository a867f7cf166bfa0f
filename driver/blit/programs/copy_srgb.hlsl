// Pixel 3: a two-dimensional copy whose colour is encoded as sRGB here, for targets that cannot encode it themselves.
Texture2D<float4> source : register(t0);
SamplerState filter : register(s0);

float Encode(float c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * pow(c, 1.0 / 2.4) - 0.055; }

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  float4 c = source.SampleLevel(filter, coord.xy, 0);
  return float4(Encode(c.r), Encode(c.g), Encode(c.b), c.a);
}
