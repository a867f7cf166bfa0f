// Compute 0: the clear colour into every element of the destination that a thread covers.
RWTexture2D<float4> target : register(u0);
cbuffer Compute : register(b0) { float4 color; };

[numthreads(8, 8, 1)] void cs(uint2 id : SV_DispatchThreadID) { target[id] = color; }
