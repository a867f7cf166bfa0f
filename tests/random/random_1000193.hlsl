cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = (reversebits((d / (a | 1))));
  array[(id - id) & 3] = uint(int(b) >> ((countbits(b)) & 31));
  { uint t = b; b = d; d = t; }
  c += uniforms[(reversebits(id)) & 3].w;
  d ^= max((c * 716885161u), 3487519382u);
  u ^= (uniforms[v & 3].w / (u | 1));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((a & 3) != ((a & id) & 3)) {
      [branch] if (((c & c) & 3) != ((d | c) & 3)) {
        [branch] if (((max(u, v) ^ (~v)) & 1) == 0) { u = ((u >> (32u & 31)) < u ? (v << (3336227496u & 31)) : (uniforms[1].z << (2798945540u & 31))); continue; }
        [branch] if (((min(v, c) ^ uint(max(int(b), int(c)))) & 1) == 0) { break; }
        [branch] if ((((v | u) ^ (uniforms[0].z >> (v & 31))) & 1) == 0) { v = (uniforms[2].z / (563538823u | 1)); break; }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c += ((a << (v & 31)) >> (1127661934u & 31));
        d = (i0 % (array[d & 3] | 2));
      } }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        v ^= uint(min(int(i2), int(u)));
        [branch] if (max(id, u) < (b * id)) { break; }
        c += d;
      } }
      [branch] if (int((d - i0)) < int((b * 0u))) { continue; }
      [branch] if (int(b) < int((u | 2747057953u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d = (int((firstbithigh(b))) < int(u) ? (c + 1434672704u) : (b & b));
    } }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (uint(int(a) >> (825450173u & 31)) < (b + u)) { break; }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
