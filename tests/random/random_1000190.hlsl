cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = v; a ^= t; }
  [branch] if ((u ^ uniforms[2].z) >= (~uniforms[0].z)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      a = (uint(min(int(a), int(d))) - (int(id) < int(d) ? id : a));
    } }
    [branch] if (((uint(max(int(a), int(id))) ^ max(id, 2u)) & 1) == 0) {
      [branch] if (uint(min(int(c), int(c))) >= uint(int(d) >> (a & 31))) {
        array[c & 3] = ((u < b ? d : a) & 16777215u);
      }
      { precise uint t = ((a * 5u) << (2147483648u & 31)); b ^= t; }
      { uint t = c; c = b; b = t; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v = (uint(abs(int(u))));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d = max((c % (uniforms[2].z | 2)), uint(int(b) >> (1621081875u & 31)));
      } }
      d += ((u % (982463993u | 2)) | uniforms[b & 3].w);
    }
  }
  a += a;
  { precise uint t = (((b % (893833044u | 2)) & 3) != ((id % (d | 2)) & 3) ? array[id & 3] : (id << (3601622699u & 31))); a = t; }
  array[id & 3] = ((((u % (b | 2)) ^ (~uniforms[1].z)) & 1) == 0 ? d : ((id & 7) < 5 ? d : b));
  array[b & 3] = (uint(min(int(a), int(d))) ^ (b * 2u));
  c ^= ((d % (255u | 2)) * 1811620707u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
