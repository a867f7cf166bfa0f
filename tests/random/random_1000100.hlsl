cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 4) { b = a; break; }
  } }
  b ^= uniforms[min(b, c) & 3].w;
  [branch] if (uint(int(v) >> (id & 31)) >= (a | u)) {
    [branch] if (int((c - 4167945352u)) < int(d)) {
      u += uint(min(int((firstbitlow(uniforms[2].z))), int(v)));
      d += c;
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c += (a | 65u);
        a ^= d;
        v = ((countbits(v)) >= uniforms[v & 3].w ? u : (v / (v | 1)));
        v += ((uniforms[3].z / (u | 1)) & (i0 ^ i0));
      } }
      [branch] if ((id & 7) < 6) {
        v ^= ((u | u) ^ v);
        b ^= uint(int(min(u, 3532982219u)) >> (4083434816u & 31));
        b ^= (int(b) >= int((uniforms[1].z - d)) ? (v + 376993402u) : c);
      }
    }
  }
  [branch] if ((u & 3) != (v & 3)) {
    v = (-v);
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      c ^= (uint(int(id) >> (64u & 31)) * 1096884692u);
      c += id;
      u ^= (uint(abs(int((countbits(v))))));
    } }
  }
  c = (b + 1228459195u);
  [branch] if (int((id / (d | 1))) < int(b)) {
    array[(firstbitlow(a)) & 3] = ((v | c) ^ 64u);
    d = ((d & id) >> (2873001141u & 31));
    c += ((reversebits(a)) - 4182843984u);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
