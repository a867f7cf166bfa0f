// Isoline patches drawn as lines and as points: the first factor is the number of lines, the second the segments of
// each, so a patch makes a comb of wavy lines.
struct Control { float2 position : POSITION; };
struct Patch { float factors[2] : SV_TessFactor; };
struct Varyings { float4 position : SV_Position; float4 color : COLOR; };

Control vs(uint id : SV_VertexID) {
  Control result = {float2(id % 2, id / 2 % 2) * 0.8 - 0.9 + float2(0, id / 4) * 1.0};
  return result;
}

Patch factors(uint id : SV_PrimitiveID) {
  Patch result;
  result.factors[0] = 3 + 2 * id;
  result.factors[1] = 5.5 - id;
  return result;
}

[domain("isoline")] [partitioning("fractional_even")] [outputtopology("line")] [outputcontrolpoints(4)]
[patchconstantfunc("factors")]
Control hs(InputPatch<Control, 4> patch, uint id : SV_OutputControlPointID) { return patch[id]; }

[domain("isoline")]
Varyings ds(Patch patch, float2 uv : SV_DomainLocation, const OutputPatch<Control, 4> points) {
  const float2 top = lerp(points[0].position, points[1].position, uv.x);
  const float2 bottom = lerp(points[2].position, points[3].position, uv.x);
  Varyings result;
  result.position = float4(lerp(top, bottom, uv.y) + float2(0, 0.05 * sin(12 * uv.x)), 0, 1);
  result.color = float4(uv, 1, 1);
  return result;
}

float4 ps(Varyings input) : SV_Target { return input.color; }
