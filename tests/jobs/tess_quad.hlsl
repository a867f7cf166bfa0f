// Four quad patches of four control points, tessellated by factors from a constant buffer: one with an edge of 64,
// one culled by an edge of 0, one whose inside factor is not a number. The domain shader reads every control point and
// colours by u * v, which no triangle interpolates exactly, so the picture shows where the points lie.
// tess_quad_pow2.hlsl and its neighbours compile the hull shader again with another partitioning;
// tess_quad_indexed.json draws the patches through an index buffer in the other order, in two instances.
// tess_quad_edge_factors.json gives factors just above whole numbers and far above 64.
#ifndef PARTITIONING
#define PARTITIONING "integer"
#endif
cbuffer Factors : register(b0) { float4 edges[4]; float4 insides[4]; };
struct Control { float2 position : POSITION; float shade : SHADE; };
struct Patch { float edges[4] : SV_TessFactor; float inside[2] : SV_InsideTessFactor; float shade : SHADE; };
struct Varyings { float4 position : SV_Position; float4 color : COLOR; };

// A trapezoid in each cell of a grid of two by two, its corners at u, v = (0, 0), (1, 0), (0, 1), (1, 1).
Control vs(uint id : SV_VertexID) {
  const float2 cell = float2(id / 4 % 2, id / 8), uv = float2(id % 2, id / 2 % 2);
  Control result;
  result.position = (cell + float2(0.1 + 0.8 * uv.x + 0.15 * (1 - uv.y) * (uv.x - 0.5) * 2, 0.1 + 0.8 * uv.y)) - 1;
  result.shade = (id % 4) * 0.25;
  return result;
}

Patch factors(InputPatch<Control, 4> patch, uint id : SV_PrimitiveID) {
  Patch result;
  [unroll] for (uint i = 0; i < 4; ++i) result.edges[i] = edges[id][i];
  result.inside[0] = insides[id].x;
  result.inside[1] = insides[id].y;
  result.shade = (patch[0].shade + patch[1].shade + patch[2].shade + patch[3].shade) / 2;
  return result;
}

[domain("quad")] [partitioning(PARTITIONING)] [outputtopology("triangle_cw")] [outputcontrolpoints(4)]
[patchconstantfunc("factors")]
Control hs(InputPatch<Control, 4> patch, uint id : SV_OutputControlPointID) {
  Control result = patch[id];
  result.position.y = -result.position.y;
  return result;
}

[domain("quad")]
Varyings ds(Patch constants, float2 uv : SV_DomainLocation, const OutputPatch<Control, 4> patch) {
  Varyings result;
  const float2 top = lerp(patch[0].position, patch[1].position, uv.x);
  const float2 bottom = lerp(patch[2].position, patch[3].position, uv.x);
  result.position = float4(lerp(top, bottom, uv.y), 0, 1);
  const float shade = lerp(lerp(patch[0].shade, patch[1].shade, uv.x), lerp(patch[2].shade, patch[3].shade, uv.x), uv.y);
  result.color = float4(4 * uv.x * uv.y * (1 - uv.x) * (1 - uv.y) * 4, shade, constants.shade, 1);
  return result;
}

float4 ps(Varyings input) : SV_Target { return input.color; }
