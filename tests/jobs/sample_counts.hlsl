// The rasteriser's sample count and the position of its first sample, as a pixel shader reads them.
float4 vs(uint id : SV_VertexID) : SV_Position {
  return float4(float2(id << 1 & 2, id & 2) * float2(2, -2) + float2(-1, 1), 0, 1);
}

float4 ps(float4 position : SV_Position) : SV_Target {
  return float4(GetRenderTargetSampleCount(), GetRenderTargetSamplePosition(0), 1);
}
