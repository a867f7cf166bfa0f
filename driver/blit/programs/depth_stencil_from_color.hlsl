// Pixel 14: depth from the red channel of a single-sampled source, and stencil from the first channel of a second one
// of the same size (the two planes of a depth-stencil surface, read apart).
Texture2D<float4> depth : register(t0);
Texture2D<uint4> stencil : register(t1);
SamplerState filter : register(s0);

void ps(float4 position : SV_Position, float4 coord : TEXCOORD0, out float z : SV_Depth, out uint s : SV_StencilRef) {
  z = depth.SampleLevel(filter, coord.xy, 0).x;
  uint width, height;
  stencil.GetDimensions(width, height);
  s = stencil.Load(int3(coord.xy * float2(width, height), 0)).x;
}
