cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((d | a) >= (a & a)) {
      [branch] if (d < d) {
        [branch] if (int((b - 1888840456u)) < int(uint(int(a) >> (b & 31)))) { a ^= (a % ((c >= c ? d : b) | 2)); break; }
      } else {
        b ^= (reversebits(uint(min(int(id), int(100604019u)))));
      }
    }
    [branch] if ((id & 7) < 2) { a += uniforms[(id >> (a & 31)) & 3].w; break; }
  } }
  [branch] if ((((firstbithigh(uniforms[2].z)) ^ max(u, 31u)) & 1) == 0) {
    u += (uniforms[uniforms[0].z & 3].w & uniforms[3].z);
  } else {
    d += c;
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    u += ((-v) ^ 2093138065u);
    [branch] if (i0 >= (int(i0) >= int(uniforms[2].z) ? uniforms[1].z : v)) { d ^= (countbits((d ^ v))); break; }
    u ^= uniforms[3].z;
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((uniforms[a & 3].w & 3) != ((a / (id | 1)) & 3)) { v ^= ((v << (2281645132u & 31)) & uint(int(i0) >> (uniforms[0].z & 31))); continue; }
    [branch] if ((id % (c | 2)) >= (c % (u | 2))) { break; }
    [branch] if (((i0 ^ (i0 ^ v)) & 1) == 0) { break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
