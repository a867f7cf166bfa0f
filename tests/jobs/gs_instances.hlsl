// A geometry shader that runs three times for each triangle, and moves and darkens each copy.
struct Varyings { float4 position : SV_Position; float3 colour : COLOR; };

Varyings vs(float2 position : POSITION, float3 colour : COLOR) {
  Varyings result = {float4(position, 0, 1), colour};
  return result;
}

[instance(3)]
[maxvertexcount(3)]
void gs(triangle Varyings corners[3], uint instance : SV_GSInstanceID, uint primitive : SV_PrimitiveID,
        inout TriangleStream<Varyings> triangles) {
  for (uint i = 0; i < 3; ++i) {
    Varyings corner = corners[i];
    corner.position.x += 0.625 * instance;
    corner.position.y -= 0.25 * primitive;
    corner.colour *= (instance + 1) / 3.0;
    triangles.Append(corner);
  }
}

float4 ps(Varyings varyings) : SV_Target { return float4(varyings.colour, 1); }
