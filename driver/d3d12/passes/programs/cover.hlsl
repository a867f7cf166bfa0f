// Three corners of the viewport, which a rectangle list completes.
cbuffer Constants : register(b0) {
  float depth;
};

float4 vs(uint vertex : SV_VertexID) : SV_Position {
  float2 corner = float2(vertex == 1 ? 1 : -1, vertex == 2 ? -1 : 1);
#ifdef AT_DEPTH
  return float4(corner, depth, 1);
#else
  return float4(corner, 0, 1);
#endif
}
