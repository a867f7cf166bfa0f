cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = a; a = d; d = t; }
  c ^= uniforms[1].z;
  { precise uint t = ((d * d) & 1577094750u); c ^= t; }
  d ^= c;
  { uint t = b; b = c; c = t; }
  { precise uint t = array[uint(int(v) >> (5u & 31)) & 3]; d += t; }
  array[(countbits(a)) & 3] = min((v * 669549391u), (id * 491850275u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
