// The present filter's pass 3: the image, blended towards the marked neighbours by their weights; unmarked pixels
// are copied.

Texture2D<float4> image : register(t0);
Texture2D<uint2> blendWeights : register(t2);
float4 ps(float4 position : SV_Position) : SV_Target {
  int2 p = int2(position.xy);
  float4 colour = image.Load(int3(p, 0));
  uint2 w = blendWeights.Load(int3(p, 0));
  if (w.x != 0) colour = lerp(colour, image.Load(int3(max(p - int2(1, 0), 0), 0)), w.x / 255.0);
  if (w.y != 0) colour = lerp(colour, image.Load(int3(max(p - int2(0, 1), 0), 0)), w.y / 255.0);
  return colour;
}
