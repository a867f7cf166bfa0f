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
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    c = ((id >= b ? u : a) >> (64u & 31));
    [branch] if (texels.Load(int3(uniforms[3].z & 7, v & 7, 0)).w >= uniforms[u & 3].w) { continue; }
    b = v;
    [branch] if ((id & 7) < 1) { u ^= u; continue; }
  } }
  u ^= (((uniforms[2].z % (uniforms[1].z | 2)) & 3) != ((v - 2116364019u) & 3) ? (firstbitlow(u)) : (uniforms[0].z ^ uniforms[0].z));
  u ^= v;
  a += min(c, uint(max(int(a), int(1641192159u))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 10) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 14) % 42];
  result[id] = r;
}
