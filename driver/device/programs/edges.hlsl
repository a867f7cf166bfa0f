// The present filter's pass 1: marks a pixel whose luminance differs from its left (bit 0) or upper (bit 1) neighbour's.

Texture2D<float4> image : register(t0);
uint ps(float4 position : SV_Position) : SV_Target {
  int2 p = int2(position.xy);
  float3 weights = float3(0.299, 0.587, 0.114);
  float here = dot(image.Load(int3(p, 0)).rgb, weights);
  float left = dot(image.Load(int3(max(p - int2(1, 0), 0), 0)).rgb, weights);
  float up = dot(image.Load(int3(max(p - int2(0, 1), 0), 0)).rgb, weights);
  uint mark = 0;
  if (abs(here - left) > 0.1) mark |= 1;
  if (abs(here - up) > 0.1) mark |= 2;
  return mark;
}
