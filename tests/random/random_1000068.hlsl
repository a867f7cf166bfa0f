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
  u ^= uniforms[(v << (921223139u & 31)) & 3].w;
  d ^= ((c * d) << ((a + 267566014u) & 31));
  [branch] if ((b - 535111116u) < uint(min(int(d), int(4151823732u)))) {
    v = ((v >> (uniforms[2].z & 31)) - (v * 3925293092u));
  } else {
    c ^= array[(id * v) & 3];
    array[(id + 2147483647u) & 3] = (reversebits((id + u)));
    a = (source[v % 42].z + 3966504631u);
  }
  array[max(d, d) & 3] = (a % ((reversebits(uniforms[2].z)) | 2));
  d = ((a & id) + c);
  u = uniforms[uniforms[uniforms[3].z & 3].w & 3].w;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
