// Vertex kind 3: three vertices and a colour for each, from the vertex buffer.
// The viewport spans 16384 pixels from the origin; positions arrive in pixels.
float4 FromPixels(float4 position) { return float4(position.xy / 8192 - 1, position.zw); }

ByteAddressBuffer vertices : register(t0);  // 16 bytes a vector

struct Output {
  float4 position : SV_Position;
  float4 color : COLOR0;
};

Output vs(uint id : SV_VertexID) {
  Output output;
  output.position = FromPixels(asfloat(vertices.Load4(16 * id)));
  output.color = asfloat(vertices.Load4(16 * (3 + id)));
  return output;
}
