// Each way to interpolate an input, an indexed input between them, and a gather with offsets in registers.
cbuffer Constants : register(b0) { uint chosen, firstSample; };
Texture2D<float> image : register(t0);
SamplerState wrapping : register(s0);

struct Vertex {
  float4 position : SV_Position;
  float4 rows[2] : ROW;
  noperspective float2 screen : SCREEN;
  centroid float inside : INSIDE;
  nointerpolation int2 offset : OFFSET;
};

Vertex vs(uint id : SV_VertexID) {
  float2 corner = float2(id & 2, id << 1 & 2) * 2 - 1;
  float w = 1 + id * 0.5;
  Vertex vertex = {float4(corner * w, 0, w), corner.xyxy + id, corner.yyxx * 3, corner, id * id, int2(id - 9, 18)};
  return vertex;
}

float4 ps(Vertex vertex) : SV_Target {
  float4 result = vertex.rows[chosen] + image.Gather(wrapping, vertex.position.xy / 4 + 0.1, vertex.offset);
  result.xy += EvaluateAttributeAtSample(vertex.screen, firstSample);
  result.zw += EvaluateAttributeCentroid(vertex.screen) + vertex.inside;
  return result;
}
