// Vertex kind 2: one rectangle, given by the constants.
// Positions leave in pixels: the library draws without a viewport transform.

cbuffer Vertex : register(b0) {
  float4 rect;
  float4 source;
  float4 depthAndSlice;
};

struct Output {
  float4 position : SV_Position;
  float4 coord : TEXCOORD0;
};

Output vs(uint id : SV_VertexID) {
  const float2 at = float2(id == 1, id == 2);
  Output output;
  output.position = float4(lerp(rect.xy, rect.zw, at), depthAndSlice.x, 1);
  output.coord = float4(lerp(source.xy, source.zw, at), depthAndSlice.y, 0);
  return output;
}
