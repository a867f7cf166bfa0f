// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= (uint(abs(int((countbits(d))))));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (v >= (u >> (uniforms[3].z & 31))) { b = ((id % (4289355323u | 2)) + (countbits(uniforms[2].z))); continue; }
    [branch] if ((v ^ d) < (id - id)) { continue; }
  } }
  a += array[min(id, uniforms[0].z) & 3];
  d ^= ((((u ^ a) & 1) == 0 ? c : id) < (d % (id | 2)) ? array[a & 3] : (firstbithigh(d)));
  a ^= (firstbithigh((c << (id & 31))));
  [forcecase] switch (uint(int(uniforms[2].z) >> (454622378u & 31)) & 7) {
  case 0:
  case 1:
  default: {
    c = (uint(abs(int(uint(max(int(id), int(uniforms[3].z)))))));
    [branch] if (int((c >> (c & 31))) >= int(max(a, d))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  v += min((u >> (u & 31)), 1792694083u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
