// An input that an index chooses, evaluated at the centroid, at offsets in a register and at a literal zero offset.
cbuffer Constants : register(b0) { uint chosen; int2 offset; };

struct Vertex {
  float4 position : SV_Position;
  float4 rows[3] : ROW;
  noperspective float4 flat[2] : FLAT;
};

Vertex vs(uint id : SV_VertexID) {
  float2 corner = float2(id & 2, id << 1 & 2) * 2 - 1;
  float w = 1 + id * 0.5;
  Vertex vertex = {float4(corner * w, 0, w), {corner.xyxy + id, corner.yyxx * 3, float4(id, 1, -2, corner.x)},
                   {corner.xxyy - id, float4(2, corner, id)}};
  return vertex;
}

float4 ps(Vertex vertex) : SV_Target {
  float4 result = EvaluateAttributeSnapped(vertex.rows[chosen], offset);
  result += EvaluateAttributeCentroid(vertex.rows[chosen + 1]) * 2;
  result += EvaluateAttributeSnapped(vertex.flat[chosen], int2(0, 0)) * 3;
  return result;
}
