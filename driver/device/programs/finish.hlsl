// The present filter's pass 4: the image again, over every pixel that neither an edge nor a weight marks.

Texture2D<float4> image : register(t0);
Texture2D<uint> edgeMarks : register(t1);
Texture2D<uint2> blendWeights : register(t2);
float4 ps(float4 position : SV_Position) : SV_Target {
  int2 p = int2(position.xy);
  if (edgeMarks.Load(int3(p, 0)) != 0 || any(blendWeights.Load(int3(p, 0)) != 0)) discard;
  return image.Load(int3(p, 0));
}
