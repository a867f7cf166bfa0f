cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= ((int(d) < int(id) ? v : b) - (~d));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((uint(int(v) >> (2278698600u & 31)) ^ uint(min(int(v), int(i0)))) & 1) == 0) { d ^= max(uint(int(a) >> (64u & 31)), (uint(abs(int(i0))))); break; }
    [branch] if (int(id) >= int(uint(min(int(uniforms[2].z), int(3485478u))))) { continue; }
    [branch] if ((a & 16u) < (d >> (id & 31))) {
      [branch] if (uniforms[u & 3].w < v) { break; }
      [branch] if ((b | b) < i0) {
        v += (firstbitlow((reversebits(u))));
        { precise uint t = (d << (2235699994u & 31)); b += t; }
        [branch] if (int(max(v, u)) >= int((u << (u & 31)))) { { uint t = a; a = b; b = t; } break; }
      } else {
        { uint t = c; c = d; d = t; }
        { precise uint t = ((b & c) + 72008242u); d = t; }
      }
    } else {
      d = ((~d) / (2971030005u | 1));
    }
  } }
  u += uint(int((v + uniforms[2].z)) >> (1u & 31));
  [branch] if (int(uint(int(b) >> (b & 31))) < int(min(b, 255u))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((id & c) < (int(id) >= int(d) ? u : b)) { array[uniforms[c & 3].w & 3] = ((firstbitlow(d)) * (b * 255u)); break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = uint(min(int(c), int((countbits(id))))); a += t; }
      } }
    } }
  }
  u ^= (uniforms[u & 3].w & 32u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
