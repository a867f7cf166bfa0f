cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += ((uniforms[0].z / (5u | 1)) % ((uniforms[3].z | 4269489415u) | 2));
  { uint t = b; b = d; d = t; }
  u ^= (-(reversebits(uniforms[2].z)));
  [branch] if (int(max(b, 255u)) < int(v)) {
    a = c;
    [branch] if (min(c, 540244797u) >= (b + 794114971u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      c = ((v & uniforms[2].z) + id);
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        a ^= uint(min(int(uint(min(int(d), int(2854088150u)))), int((firstbitlow(i2)))));
        c = uniforms[(d >> (id & 31)) & 3].w;
        [branch] if (((uniforms[1].z ^ (i1 / (v | 1))) & 1) == 0) { u = uint(min(int(uint(int(i2) >> (i1 & 31))), int(387978515u))); break; }
      } }
    } }
    d = uint(int((d ^ a)) >> ((b + 0u) & 31));
    [branch] if ((b % (d | 2)) >= (b * c)) { break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
