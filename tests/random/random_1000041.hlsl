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
  u ^= (uint(min(int(uniforms[1].z), int(uniforms[3].z))) << (uint(int(uniforms[2].z) >> (uniforms[1].z & 31)) & 31));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (uint(int(u) >> (3020477950u & 31)) >= uniforms[3].z) { array[(b - 1647000046u) & 3] = (array[c & 3] + 7u); continue; }
  } }
  v = ((((u >> (v & 31)) ^ (uniforms[3].z - 1828605642u)) & 1) == 0 ? (reversebits(v)) : uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).y)));
  [branch] if (uint(int(image.SampleLevel(nearest, (float2(a & 7, c & 7) + 0.5) / 8.0, 0).y)) >= (firstbithigh(d))) {
    u = uniforms[(~v) & 3].w;
    a = array[(id / (d | 1)) & 3];
  }
  v += ((u >> (uniforms[3].z & 31)) + 5u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 1) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 34) % 42];
  result[id] = r;
}
