// A triangle patch whose domain shader's vertices are streamed out, primitive by primitive, as well as drawn; the
// buffer has room for only some of them.
struct Control { float2 position : POSITION; };
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
struct Varyings { float4 position : SV_Position; float3 weights : WEIGHTS; };

Control vs(uint id : SV_VertexID) {
  const float2 corners[3] = {float2(-0.9, -0.9), float2(0.9, -0.8), float2(-0.2, 0.9)};
  Control result = {corners[id]};
  return result;
}

Patch factors() {
  Patch result = {{2, 3, 1}, 3};
  return result;
}

[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("factors")]
Control hs(InputPatch<Control, 3> patch, uint id : SV_OutputControlPointID) { return patch[id]; }

[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  const float2 position = points[0].position * weights.x + points[1].position * weights.y + points[2].position * weights.z;
  Varyings result = {float4(position, 0, 1), weights};
  return result;
}

float4 ps(Varyings input) : SV_Target { return float4(input.weights, 1); }
