cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += ((u >> (b & 31)) & 3436458882u);
  b ^= ((((u ^ b) & 1) == 0 ? a : a) + 3u);
  b ^= (id / ((d & 5u) | 1));
  v += uniforms[2].z;
  array[c & 3] = id;
  [branch] if ((((v ^ 3047763691u) ^ u) & 1) == 0) {
    array[(~id) & 3] = (countbits((uniforms[1].z | 79815864u)));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      d += (c * 1864987820u);
      v ^= (uint(min(int(u), int(uniforms[1].z))) >= ((v & 3) != (u & 3) ? v : uniforms[2].z) ? (v % (2732009486u | 2)) : (firstbithigh(uniforms[2].z)));
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
