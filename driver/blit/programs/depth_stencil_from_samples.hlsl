// Pixel 16: each sample's depth from the red channel of the same sample of a multisampled source, and its stencil from
// the first channel of that sample of a second one.
Texture2DMS<float4> depth : register(t0);
Texture2DMS<uint4> stencil : register(t1);

void ps(float4 position : SV_Position, float4 coord : TEXCOORD0, uint sample : SV_SampleIndex, out float z : SV_Depth,
        out uint s : SV_StencilRef) {
  z = depth.Load(int2(coord.xy), sample).x;
  s = stencil.Load(int2(coord.xy), sample).x;
}
