cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= uint(max(int((int(c) < int(c) ? a : c)), int((c & 262825742u))));
  b = (uint(int(a) >> (641u & 31)) | c);
  c += (firstbithigh(uint(max(int(d), int(c)))));
  u = (((u & 3) != (uniforms[1].z & 3) ? uniforms[3].z : u) >> (3809767766u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 40) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 26) % 42];
  result[id] = r;
}
