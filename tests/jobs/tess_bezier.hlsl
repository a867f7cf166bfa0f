// Six bicubic patches of sixteen control points each, more than one wave of the hull shader can take, so that its
// waves meet at barriers. The control points form a bumped grid, and the domain shader weighs all sixteen.
struct Control { float3 position : POSITION; };
struct Patch { float edges[4] : SV_TessFactor; float inside[2] : SV_InsideTessFactor; };
struct Varyings { float4 position : SV_Position; float4 color : COLOR; };

// Patch p covers a third of the target's width and half of its height; its points lie on a grid of four by four.
Control vs(uint id : SV_VertexID) {
  const uint patch = id / 16, index = id % 16;
  const float2 grid = float2(index % 4, index / 4) / 3;
  const float2 corner = float2(patch % 3, patch / 3) * float2(2.0 / 3, 1) - 1;
  const float bump = (index == 5 || index == 10) ? 1 : (index == 6 || index == 9) ? -0.5 : 0;
  Control result = {float3(corner + grid * float2(2.0 / 3, 1), bump + 0.25 * patch)};
  return result;
}

Patch factors(uint id : SV_PrimitiveID) {
  Patch result;
  [unroll] for (uint i = 0; i < 4; ++i) result.edges[i] = 2 + id + i;
  result.inside[0] = 3 + id;
  result.inside[1] = 7 - id;
  return result;
}

// Each control point leans towards the patch's middle by its height.
[domain("quad")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(16)]
[patchconstantfunc("factors")]
Control hs(InputPatch<Control, 16> patch, uint id : SV_OutputControlPointID) {
  const float2 middle = (patch[5].position.xy + patch[10].position.xy) / 2;
  Control result = patch[id];
  result.position.xy = lerp(result.position.xy, middle, 0.2 * abs(result.position.z));
  return result;
}

float4 Bernstein(float t) {
  const float s = 1 - t;
  return float4(s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t);
}

[domain("quad")]
Varyings ds(Patch patch, float2 uv : SV_DomainLocation, const OutputPatch<Control, 16> points) {
  const float4 bu = Bernstein(uv.x), bv = Bernstein(uv.y);
  float3 position = 0;
  [unroll] for (uint i = 0; i < 16; ++i) position += bu[i % 4] * bv[i / 4] * points[i].position;
  Varyings result;
  result.position = float4(position.xy, 0, 1);
  result.color = float4(saturate(position.z), uv, 1);
  return result;
}

float4 ps(Varyings input) : SV_Target { return input.color; }
