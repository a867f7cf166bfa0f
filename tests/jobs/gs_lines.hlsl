// A geometry shader that turns each line into a bent strip of two segments and, after a cut, a short tick.
struct Varyings { float4 position : SV_Position; float3 colour : COLOR; };

Varyings vs(float2 position : POSITION, float3 colour : COLOR) {
  Varyings result = {float4(position, 0, 1), colour};
  return result;
}

Varyings At(Varyings from, Varyings to, float t, float2 shift) {
  Varyings result;
  result.position = lerp(from.position, to.position, t) + float4(shift, 0, 0);
  result.colour = lerp(from.colour, to.colour, t);
  return result;
}

[maxvertexcount(5)]
void gs(line Varyings ends[2], inout LineStream<Varyings> lines) {
  lines.Append(ends[0]);
  lines.Append(At(ends[0], ends[1], 0.5, float2(0, 0.25)));
  lines.Append(ends[1]);
  lines.RestartStrip();
  lines.Append(At(ends[0], ends[1], 0.5, float2(-0.1875, -0.25)));
  lines.Append(At(ends[0], ends[1], 0.5, float2(0.1875, -0.25)));
}

float4 ps(Varyings varyings) : SV_Target { return float4(varyings.colour, 1); }
