// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((a - 3659701552u) >= (b << (1786424726u & 31))) { d += id; continue; }
  } }
  a += ((id - 1951201311u) << ((-d) & 31));
  d = (((uint(int(c) >> (b & 31)) ^ id) & 1) == 0 ? (a >= a ? b : id) : a);
  c = texels.Load(int3(array[uniforms[1].z & 3] & 7, (d % (410992261u | 2)) & 7, 0)).w;
  { uint t = b; b = c; c = t; }
  a += uint(min(int(texels.Load(int3(u & 7, id & 7, 0)).y), int(213197900u)));
  a += min((((d ^ b) & 1) == 0 ? b : b), uint(max(int(a), int(b))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
