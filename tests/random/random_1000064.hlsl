cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    array[uint(max(int(b), int(4294967280u))) & 3] = (a * 2493308209u);
    [branch] if (int(id) >= int(c)) { { precise uint t = (uint(min(int(d), int(b))) >> (4018531216u & 31)); a ^= t; } continue; }
  } }
  { precise uint t = c; a += t; }
  d = a;
  [branch] if (((id * 32u) & 3) != ((((a ^ c) & 1) == 0 ? b : b) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a = uint(min(int((c % (2147483648u | 2))), int((c >= id ? u : a))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
