// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += uint(int(image.SampleLevel(nearest, (float2(uniforms[u & 3].w & 7, uniforms[u & 3].w & 7) + 0.5) / 8.0, 0).w));
  a ^= (d % (0u | 2));
  d ^= b;
  b ^= (uint(max(int(d), int(d))) << ((id & a) & 31));
  array[(d / (2282923598u | 1)) & 3] = (d * array[d & 3]);
  u += ((u << (3226319757u & 31)) ^ uniforms[3].z);
  c += ((id / (v | 1)) >> (id & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
