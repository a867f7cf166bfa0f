// Vertex kind 3: three vertices and a colour for each, from the vertex buffer.
// Positions leave in pixels: the library draws without a viewport transform.

ByteAddressBuffer vertices : register(t0);  // 16 bytes a vector

struct Output {
  float4 position : SV_Position;
  float4 color : COLOR0;
};

Output vs(uint id : SV_VertexID) {
  Output output;
  output.position = asfloat(vertices.Load4(16 * id));
  output.color = asfloat(vertices.Load4(16 * (3 + id)));
  return output;
}
