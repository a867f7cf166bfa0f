// Vertex inputs that an index chooses, differently for each vertex.
struct Varyings { float4 position : SV_Position; float4 value : A; };

Varyings vs(float2 position : POSITION, float2 values[2] : VALUE, uint id : SV_VertexID) {
  Varyings v = {float4(position, 0, 1), float4(values[id & 1], 1, id)};
  return v;
}

float4 ps(Varyings v) : SV_Target { return v.value; }
