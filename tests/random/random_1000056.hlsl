cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u ^= ((uniforms[2].z % (3440688568u | 2)) << ((uniforms[1].z * 3u) & 31));
  a += a;
  b = uniforms[3].z;
  d += uint(int(b) >> (3690579663u & 31));
  { precise uint t = (b / (d | 1)); c ^= t; }
  [branch] if ((((v + u) ^ (v << (476142050u & 31))) & 1) == 0) {
    u = ((((uniforms[0].z ^ u) & 1) == 0 ? v : v) + (v << (uniforms[3].z & 31)));
    { precise uint t = c; c = t; }
  }
  { precise uint t = ((v + 0u) * v); c += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
