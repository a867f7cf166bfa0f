// Vertex kind 2: one rectangle, given by the constants.
// The viewport spans 16384 pixels from the origin; positions arrive in pixels.
float4 FromPixels(float4 position) { return float4(position.xy / 8192 - 1, position.zw); }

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
  output.position = FromPixels(float4(lerp(rect.xy, rect.zw, at), depthAndSlice.x, 1));
  output.coord = float4(lerp(source.xy, source.zw, at), depthAndSlice.y, 0);
  return output;
}
