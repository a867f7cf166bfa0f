cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = ((((v / (797612222u | 1)) ^ uint(min(int(id), int(2147483648u)))) & 1) == 0 ? ((b & 3) != (b & 3) ? id : uniforms[1].z) : (reversebits(c)));
  v += ((uniforms[1].z & v) ^ u);
  a = ((u - 31u) | max(id, d));
  b ^= max(d, uint(int(v) >> (u & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
