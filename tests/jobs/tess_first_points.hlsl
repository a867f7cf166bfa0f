// A hull shader that reads two control points of each patch, drawn from patches of four: it reads the first two of
// each. The vertex shader puts the other two of each patch far outside the target, so that a read of them, or of
// another patch's, moves a triangle. The two points are a triangle's first corners; the control-point phase puts its
// third beside them, and the patch-constant phase reads the two for the tessellation factors. With PASSES_THROUGH
// (tess_first_points_passed.hlsl) the hull shader passes the two through, and the domain shader reads them from the
// patch as the draw made it and puts the third corner beside them itself.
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

// The third corner, beside the first two.
float2 Third(float2 first, float2 second) {
  const float2 along = second - first;
  return first + float2(0.3 * along.x - 0.8 * along.y, 0.3 * along.y + 0.8 * along.x);
}

#ifdef PASSES_THROUGH
#define POINTS 2
#else
#define POINTS 3
#endif

[domain("tri")] [partitioning("integer")] [outputtopology("triangle_ccw")] [outputcontrolpoints(POINTS)]
[patchconstantfunc("constants")]
Control hs(InputPatch<Control, 2> patch, uint corner : SV_OutputControlPointID) {
#ifdef PASSES_THROUGH
  return patch[corner];
#else
  Control result = {corner < 2 ? patch[corner].position : Third(patch[0].position, patch[1].position)};
  return result;
#endif
}

[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, POINTS> points) {
  Varyings result;
#ifdef PASSES_THROUGH
  const float2 third = Third(points[0].position, points[1].position);
#else
  const float2 third = points[2].position;
#endif
  const float2 position = points[0].position * weights.x + points[1].position * weights.y + third * weights.z;
  result.position = float4(position, 0, 1);
  result.color = float4(weights.x, weights.y, weights.z * 0.5 + 0.5, 1);
  return result;
}

float4 ps(Varyings input) : SV_Target { return input.color; }
