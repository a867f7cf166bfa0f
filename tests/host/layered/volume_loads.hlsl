// A compute shader that loads each texel of an 8 x 8 corner of each slice of a volume of up to eight slices.
Texture3D<float4> volume : register(t0);
RWStructuredBuffer<float4> result : register(u0);

[numthreads(8, 8, 8)]
void cs(uint3 id : SV_DispatchThreadID) {
  uint width, height, depth;
  volume.GetDimensions(width, height, depth);
  if (id.z < depth) result[(id.z * 8 + id.y) * 8 + id.x] = volume.Load(int4(id, 0));
}
