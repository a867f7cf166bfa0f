// A vertex shader whose outputs are streamed out into two buffers as well as drawn.
struct Varyings {
  float4 position : SV_Position;
  float3 colour : COLOR;
  float2 extra : TEXCOORD;
};

Varyings vs(float2 position : POSITION, float3 colour : COLOR, uint id : SV_VertexID) {
  Varyings result = {float4(position, 0, 1), colour, float2(id, id * 0.5)};
  return result;
}

float4 ps(Varyings varyings) : SV_Target { return float4(varyings.colour, 1); }
