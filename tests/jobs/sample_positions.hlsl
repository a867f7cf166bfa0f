// The position of the rasteriser's first sample, as a pixel shader reads it without asking the sample count. The
// vertex shader is that of sample_counts.
float4 ps(float4 position : SV_Position) : SV_Target {
  return float4(GetRenderTargetSamplePosition(0), 0, 1);
}
