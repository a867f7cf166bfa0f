// Each lane reads every sample of its texel of a four-sample texture, one load a sample.
Texture2DMS<uint, 4> samples : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(8, 8, 1)]
void cs(uint3 id : SV_DispatchThreadID) {
  for (uint s = 0; s < 4; ++s) result[(id.y * 8 + id.x) * 4 + s] = samples.Load(int2(id.xy), s);
}
