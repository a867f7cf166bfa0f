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
  { uint t = c; c = a; a = t; }
  c += id;
  v = uniforms[(uniforms[0].z / (1586371826u | 1)) & 3].w;
  [branch] if (((d * 641u) & 3) != ((a >> (2964551291u & 31)) & 3)) { c ^= ((id < a ? a : b) < uint(int(d) >> (a & 31)) ? (c >> (id & 31)) : max(a, 2621977476u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a += (b >> (2807056493u & 31));
  u ^= uniforms[uint(max(int(v), int(uniforms[0].z))) & 3].w;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
