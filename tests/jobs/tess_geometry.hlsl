// Two quad patches whose triangles a geometry shader shrinks towards their centres, so that each triangle of the
// tessellation shows on its own, tinted by the id of its patch.
cbuffer Factors : register(b0) { float4 edges[2]; float4 insides[2]; };
struct Control { float2 position : POSITION; };
struct Patch { float edges[4] : SV_TessFactor; float inside[2] : SV_InsideTessFactor; };
struct Point { float4 position : POSITION; float2 uv : UV; };
struct Varyings { float4 position : SV_Position; float4 color : COLOR; };

Control vs(uint id : SV_VertexID) {
  Control result = {float2(id % 2, id / 2 % 2) * float2(0.9, 1.8) - 0.95 + float2(id / 4, 0)};
  return result;
}

Patch factors(uint id : SV_PrimitiveID) {
  Patch result;
  [unroll] for (uint i = 0; i < 4; ++i) result.edges[i] = edges[id][i];
  result.inside[0] = insides[id].x;
  result.inside[1] = insides[id].y;
  return result;
}

[domain("quad")] [partitioning("fractional_even")] [outputtopology("triangle_cw")] [outputcontrolpoints(4)]
[patchconstantfunc("factors")]
Control hs(InputPatch<Control, 4> patch, uint id : SV_OutputControlPointID) { return patch[id]; }

[domain("quad")]
Point ds(Patch patch, float2 uv : SV_DomainLocation, const OutputPatch<Control, 4> points) {
  const float2 top = lerp(points[0].position, points[1].position, uv.x);
  const float2 bottom = lerp(points[2].position, points[3].position, uv.x);
  Point result = {float4(lerp(top, bottom, uv.y), 0, 1), uv};
  return result;
}

[maxvertexcount(3)]
void gs(triangle Point corners[3], uint id : SV_PrimitiveID, inout TriangleStream<Varyings> triangles) {
  const float4 centre = (corners[0].position + corners[1].position + corners[2].position) / 3;
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings result = {lerp(centre, corners[i].position, 0.7), float4(corners[i].uv, id, 1)};
    triangles.Append(result);
  }
}

float4 ps(Varyings input) : SV_Target { return input.color; }
