// A geometry shader that emits the corners of each triangle as points to one stream, which is drawn, and its centre to
// another; each stream goes to a stream-out buffer of its own.
struct Varyings { float4 position : SV_Position; float3 colour : COLOR; };
struct Centre { float4 data : DATA; };

Varyings vs(float2 position : POSITION, float3 colour : COLOR) {
  Varyings result = {float4(position, 0, 1), colour};
  return result;
}

[maxvertexcount(4)]
void gs(triangle Varyings corners[3], uint primitive : SV_PrimitiveID, inout PointStream<Varyings> points,
        inout PointStream<Centre> centres) {
  float2 sum = 0;
  for (uint i = 0; i < 3; ++i) {
    points.Append(corners[i]);
    sum += corners[i].position.xy;
  }
  Centre centre = {float4(sum / 3, primitive, 1)};
  centres.Append(centre);
}

float4 ps(Varyings varyings) : SV_Target { return float4(varyings.colour, 1); }
