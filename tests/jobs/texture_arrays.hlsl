// Textures and samplers of arrays, chosen by a uniform value and per lane.
cbuffer Constants : register(b0) { uint chosen; };
Texture2D<float4> textures[3] : register(t0);
SamplerState samplers[2] : register(s0);
RWStructuredBuffer<float4> result : register(u0);

[numthreads(16, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const float2 uv = float2(id % 4, id / 4) * 0.3 - 0.2;
  const uint lane = NonUniformResourceIndex(id % 3);
  result[4 * id + 0] = textures[lane].SampleLevel(samplers[NonUniformResourceIndex(id / 3 % 2)], uv, 0);
  result[4 * id + 1] = textures[chosen].SampleLevel(samplers[chosen % 2], uv, 0);
  result[4 * id + 2] = textures[lane].Load(int3(id % 4, id / 4, 0));
  result[4 * id + 3] = textures[lane].GatherRed(samplers[1], uv);
}
