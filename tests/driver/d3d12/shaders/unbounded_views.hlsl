// Indices into a range of views without an end, which the application chooses. unbounded_views.cs.dxbc was made by
// `hlsl2dxbc unbounded_views.hlsl:cs_5_1` and `patch_dxbc.py --unbounded-views`, which makes `T0[0:7]` `T0[0:*]`.
cbuffer Indices : register(b0) { uint4 indices[4]; };
Buffer<uint> views[8] : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(4, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  result[id] = views[NonUniformResourceIndex(indices[id].x)][0];
  result[4 + id] = views[indices[0].y][0];
  result[8 + id] = views[5][0];
}
