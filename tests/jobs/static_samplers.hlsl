// Textures of an array, chosen by a uniform value and per lane, read through samplers of the root signature's own.
cbuffer Constants : register(b0) { uint chosen; };
Texture2D<float4> textures[3] : register(t0);
SamplerState pointClamp : register(s0);
SamplerState linearWrap : register(s1);
RWStructuredBuffer<float4> result : register(u0);

[numthreads(16, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const float2 uv = float2(id % 4, id / 4) * 0.3 - 0.2;
  const uint lane = NonUniformResourceIndex(id % 3);
  result[4 * id + 0] = textures[lane].SampleLevel(pointClamp, uv, 0);
  result[4 * id + 1] = textures[chosen].SampleLevel(linearWrap, uv, 0);
  result[4 * id + 2] = textures[lane].GatherGreen(pointClamp, uv);
  result[4 * id + 3] = textures[1].GatherRed(linearWrap, uv, int2(1, 0));
}
