// A geometry shader that takes triangles with their neighbours, and draws the triangle of the neighbours in the
// colours of the corners that they follow.
struct Varyings { float4 position : SV_Position; float3 colour : COLOR; };

Varyings vs(float2 position : POSITION, float3 colour : COLOR) {
  Varyings result = {float4(position, 0, 1), colour};
  return result;
}

[maxvertexcount(3)]
void gs(triangleadj Varyings vertices[6], inout TriangleStream<Varyings> triangles) {
  for (uint i = 0; i < 3; ++i) {
    Varyings neighbour = vertices[2 * i + 1];
    neighbour.colour = vertices[2 * i].colour;
    triangles.Append(neighbour);
  }
}

float4 ps(Varyings varyings) : SV_Target { return float4(varyings.colour, 1); }
