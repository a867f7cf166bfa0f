// A hull shader that takes no input patch: its control-corner phase makes the corners of each patch's triangle from
// their ids and the patch's, and it is declared with one input control corner. The draw makes four patches of three
// points each, which the hull shader never reads; the vertex shader puts them where no triangle lies.
struct Control { float2 position : POSITION; };
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
struct Varyings { float4 position : SV_Position; float4 color : COLOR; };

Control vs(uint id : SV_VertexID) {
  Control result = {float2(id, -float(id))};
  return result;
}

Patch constants(uint id : SV_PrimitiveID) {
  Patch result;
  [unroll] for (uint i = 0; i < 3; ++i) result.edges[i] = 2 + id;
  result.inside = 3;
  return result;
}

// A triangle in each cell of a grid of two by two.
[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("constants")]
Control hs(uint corner : SV_OutputControlPointID, uint id : SV_PrimitiveID) {
  const float2 corners[3] = {float2(0.1, 0.1), float2(0.3, 0.9), float2(0.9, 0.2)};
  Control result = {float2(id % 2, id / 2) + corners[corner] - 1};
  return result;
}

[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  Varyings result;
  const float2 position = points[0].position * weights.x + points[1].position * weights.y + points[2].position * weights.z;
  result.position = float4(position, 0, 1);
  result.color = float4(weights, 1);
  return result;
}

float4 ps(Varyings input) : SV_Target { return input.color; }
