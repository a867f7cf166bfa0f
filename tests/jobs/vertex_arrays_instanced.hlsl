// Vertex inputs that an index chooses, beside the instance id: the inputs that the fetch supplies are not the registers
// in which it finds the ids.
struct Varyings { float4 position : SV_Position; float4 value : A; };

Varyings vs(float2 position : POSITION, float2 values[2] : VALUE, uint id : SV_VertexID, uint instance : SV_InstanceID) {
  Varyings v = {float4(position.x + instance, position.y, 0, 1), float4(values[(id + instance) & 1], instance, id)};
  return v;
}

float4 ps(Varyings v) : SV_Target { return v.value; }
