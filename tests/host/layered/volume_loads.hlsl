// A compute shader that loads each texel of an 8 x 8 corner of each slice of a volume of three slices.
Texture3D<float4> volume : register(t0);
RWStructuredBuffer<float4> result : register(u0);

[numthreads(8, 8, 3)]
void cs(uint3 id : SV_DispatchThreadID) { result[(id.z * 8 + id.y) * 8 + id.x] = volume.Load(int4(id, 0)); }
