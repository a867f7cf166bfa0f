// A geometry shader that emits nothing for every other triangle, and for the rest starts with a cut, then emits a
// strip of four vertices, a cut, another cut, and a lone vertex that makes no triangle.
struct Varyings { float4 position : SV_Position; float3 colour : COLOR; };

Varyings vs(float2 position : POSITION, float3 colour : COLOR) {
  Varyings result = {float4(position, 0, 1), colour};
  return result;
}

[maxvertexcount(6)]
void gs(triangle Varyings corners[3], uint id : SV_PrimitiveID, inout TriangleStream<Varyings> strip) {
  if (id % 2 == 1) return;
  strip.RestartStrip();
  Varyings fourth = corners[2];
  fourth.position.xy = corners[1].position.xy + corners[2].position.xy - corners[0].position.xy;
  fourth.colour = float3(1, 1, 1) - corners[0].colour;
  strip.Append(corners[0]);
  strip.Append(corners[1]);
  strip.Append(corners[2]);
  strip.Append(fourth);
  strip.RestartStrip();
  strip.RestartStrip();
  strip.Append(corners[0]);
}

float4 ps(Varyings varyings) : SV_Target { return float4(varyings.colour, 1); }
