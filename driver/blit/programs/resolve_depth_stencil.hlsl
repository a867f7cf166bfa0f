// Pixel 11: the depth and the stencil of sample 0 of a multisampled source whose two planes are read apart.
Texture2DMS<float4> depth : register(t0);
Texture2DMS<uint4> stencil : register(t1);

void ps(float4 position : SV_Position, float4 coord : TEXCOORD0, out float z : SV_Depth, out uint s : SV_StencilRef) {
  z = depth.Load(int2(coord.xy), 0).x;
  s = stencil.Load(int2(coord.xy), 0).x;
}
