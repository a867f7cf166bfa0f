// The present filter's pass 2: blend weights from the edge marks of a pixel and of its right and lower neighbours.

Texture2D<uint> edgeMarks : register(t1);
uint2 ps(float4 position : SV_Position) : SV_Target {
  int2 p = int2(position.xy);
  uint here = edgeMarks.Load(int3(p, 0));
  uint right = edgeMarks.Load(int3(p + int2(1, 0), 0));
  uint below = edgeMarks.Load(int3(p + int2(0, 1), 0));
  uint horizontal = ((here & 1) != 0 ? 64u : 0u) + ((right & 1) != 0 ? 64u : 0u);
  uint vertical = ((here & 2) != 0 ? 64u : 0u) + ((below & 2) != 0 ? 64u : 0u);
  return uint2(horizontal, vertical);
}
