cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((array[c & 3] & 3) != ((d ^ 1717846396u) & 3)) {
    c += (uint(abs(int((v / (b | 1))))));
    u = (firstbithigh((u >> (u & 31))));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    u += (~v);
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if ((((firstbitlow(i0)) ^ uint(int(uniforms[2].z) >> (3u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        u ^= (uint(max(int(i0), int(2085339414u))) - uint(min(int(v), int(i0))));
        c = uniforms[(firstbitlow(b)) & 3].w;
        a += ((i2 / (64u | 1)) * (uniforms[3].z >> (2147483647u & 31)));
        d ^= (max(a, 255u) << ((a / (a | 1)) & 31));
      } }
      [branch] if ((u % (1u | 2)) >= (-i1)) {
        [branch] if (u < min(i0, 3145970234u)) { c += id; continue; }
        d += ((d * 3914994709u) * 995858813u);
        { uint t = b; b = a; a = t; }
        c += c;
      } else {
        a += (max(b, u) % (2980295001u | 2));
      }
    } }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      v = (uint(abs(int(uint(max(int(i0), int(u)))))));
    } }
    array[a & 3] = uint(max(int(uint(min(int(a), int(d)))), int(min(a, 64u))));
  } }
  b = array[(u >> (d & 31)) & 3];
  [branch] if ((min(b, c) & 3) != (c & 3)) { u += u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  d = array[uniforms[0].z & 3];
  array[d & 3] = uint(max(int((d & 4294967280u)), int(uniforms[3].z)));
  array[(uint(abs(int(id)))) & 3] = ((reversebits(id)) >> (2147483647u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
