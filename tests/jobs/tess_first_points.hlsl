// A hull shader that reads two control points of each patch, drawn from patches of four: it reads the first two of
// each. The vertex shader puts the other two of each patch far outside the target, so that a read of them, or of
// another patch's, moves a triangle. The two points are a triangle's first corners; the control-point phase puts its
// third beside them, and the patch-constant phase reads the two for the tessellation factors.
struct Control { float2 position : POSITION; };
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
struct Varyings { float4 position : SV_Position; float4 color : COLOR; };

// The points of the three patches: two corners in a cell of a grid of two by two, then two far away.
Control vs(uint id : SV_VertexID) {
  const uint patch = id / 4, corner = id % 4;
  const float2 cell = float2(patch % 2, patch / 2);
  const float2 corners[2] = {float2(0.1, 0.1), float2(0.9, 0.3)};
  Control result = {corner < 2 ? cell + corners[corner] - 1 : float2(50 + id, -50)};
  return result;
}

Patch constants(InputPatch<Control, 2> patch, uint id : SV_PrimitiveID) {
  Patch result;
  // The first edge is the longer, 0.8 of a cell: three segments.
  [unroll] for (uint i = 0; i < 3; ++i) result.edges[i] = 1 + id + 3 * distance(patch[0].position, patch[1].position);
  result.inside = 2;
  return result;
}

[domain("tri")] [partitioning("integer")] [outputtopology("triangle_ccw")] [outputcontrolpoints(3)]
[patchconstantfunc("constants")]
Control hs(InputPatch<Control, 2> patch, uint corner : SV_OutputControlPointID) {
  const float2 along = patch[1].position - patch[0].position;
  const float2 third = patch[0].position + float2(0.3 * along.x - 0.8 * along.y, 0.3 * along.y + 0.8 * along.x);
  Control result = {corner < 2 ? patch[corner].position : third};
  return result;
}

[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  Varyings result;
  const float2 position = points[0].position * weights.x + points[1].position * weights.y + points[2].position * weights.z;
  result.position = float4(position, 0, 1);
  result.color = float4(weights.x, weights.y, weights.z * 0.5 + 0.5, 1);
  return result;
}

float4 ps(Varyings input) : SV_Target { return input.color; }
