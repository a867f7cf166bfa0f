// Four triangle patches of three control points, tessellated by factors from a constant buffer: one with an edge of
// 64, one culled by an edge of 0, one whose inside factor of 1 is raised to meet its edges. The hull shader's patch
// constants carry the centre of the patch, and the domain shader colours by a product of the weights, which no
// triangle interpolates exactly. tess_tri_pow2.hlsl and its neighbours compile the hull shader again with another
// partitioning, tess_tri_points.hlsl with points for output. tess_tri_edge_factors.json gives factors just above whole
// numbers and far above 64.
#ifndef PARTITIONING
#define PARTITIONING "integer"
#endif
#ifndef TOPOLOGY
#define TOPOLOGY "triangle_ccw"
#endif
cbuffer Factors : register(b0) { float4 factors[4]; };  // the edges u = 0, v = 0, w = 0 and the inside
struct Control { float2 position : POSITION; };
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; float2 centre : CENTRE; };
struct Varyings { float4 position : SV_Position; float4 color : COLOR; };

// A triangle in each cell of a grid of two by two.
Control vs(uint id : SV_VertexID) {
  const float2 cell = float2(id / 3 % 2, id / 6);
  const float2 corners[3] = {float2(0.1, 0.1), float2(0.9, 0.2), float2(0.3, 0.9)};
  Control result = {cell + corners[id % 3] - 1};
  return result;
}

Patch constants(InputPatch<Control, 3> patch, uint id : SV_PrimitiveID) {
  Patch result;
  [unroll] for (uint i = 0; i < 3; ++i) result.edges[i] = factors[id][i];
  result.inside = factors[id].w;
  result.centre = (patch[0].position + patch[1].position + patch[2].position) / 3;
  return result;
}

[domain("tri")] [partitioning(PARTITIONING)] [outputtopology(TOPOLOGY)] [outputcontrolpoints(3)]
[patchconstantfunc("constants")]
Control hs(InputPatch<Control, 3> patch, uint id : SV_OutputControlPointID) {
  Control result = {float2(patch[id].position.x, -patch[id].position.y)};
  return result;
}

[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  Varyings result;
  const float2 position = points[0].position * weights.x + points[1].position * weights.y + points[2].position * weights.z;
  result.position = float4(position, 0, 1);
  result.color = float4(27 * weights.x * weights.y * weights.z, 4 * distance(position, float2(patch.centre.x, -patch.centre.y)),
                        weights.z, 1);
  return result;
}

float4 ps(Varyings input) : SV_Target { return input.color; }
