// The HLSL compiler labels the last source of this select as 16 bits wide, although the load has written 32.
Buffer<float4> source : register(t0);
cbuffer Constants : register(b0) { float4 limits[4]; };
RWStructuredBuffer<float4> result : register(u0);

[numthreads(4, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  min16float4 limit = (min16float4)limits[id], value = (min16float4)source[id];
  result[id] = limit > value ? limit : -abs(value);
}
