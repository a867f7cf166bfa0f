// Compute 1: each element of the source to the same place in the destination.
Texture2D<float4> source : register(t0);
RWTexture2D<float4> target : register(u0);

[numthreads(8, 8, 1)] void cs(uint2 id : SV_DispatchThreadID) { target[id] = source.Load(int3(id, 0)); }
