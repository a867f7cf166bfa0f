// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (~(c * 1352090817u));
  c += uint(int((d & uniforms[3].z)) >> (16777215u & 31));
  d += (uniforms[id & 3].w & array[id & 3]);
  [branch] if ((a >> (a & 31)) >= (b << (id & 31))) {
    c = array[(a % (b | 2)) & 3];
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      v += ((i0 << (u & 31)) >> (143246149u & 31));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((i0 | 3039478766u)) >= int((id & 64u))) { u += i1; break; }
        c = ((id / (b | 1)) | 255u);
        v += uint(min(int(v), int((u % (i1 | 2)))));
        [branch] if (int(max(v, 2902776255u)) < int((i0 << (1356257176u & 31)))) { continue; }
      } }
      { uint t = c; c = b; b = t; }
      c += (c / ((a ^ 2147483647u) | 1));
    } }
  }
  a = (firstbithigh(array[v & 3]));
  v ^= ((uniforms[3].z ^ 2042879994u) * (uniforms[1].z >> (2202879164u & 31)));
  array[(countbits(a)) & 3] = (((max(c, 64u) ^ b) & 1) == 0 ? (a & id) : (int(id) >= int(uniforms[1].z) ? c : c));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
