// The present filter's vertices: the four corners of the screen as a triangle strip, made from the vertex index.

float4 vs(uint id : SV_VertexID) : SV_Position {
  float2 corner = float2((id & 1) * 2.0 - 1.0, 1.0 - (id >> 1) * 2.0);
  return float4(corner, 0.0, 1.0);
}
