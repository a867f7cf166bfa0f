cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += uint(max(int(v), int(2147483647u)));
  [branch] if (((c ^ (-c)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int((v >> (u & 31))) < int((v << (uniforms[2].z & 31)))) {
    [branch] if (uniforms[v & 3].w >= (u % (32u | 2))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v = ((u | i0) / ((i0 + u) | 1));
      } }
      u ^= ((int(v) < int(u) ? uniforms[2].z : u) >> (1311965999u & 31));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = b; b = a; a = t; }
        d ^= (((b + 767773224u) & 3) != ((id / (d | 1)) & 3) ? v : (v * d));
        b = (-uint(min(int(d), int(c))));
        [branch] if ((uint(abs(int(i0)))) >= (u << (uniforms[2].z & 31))) { v += (uint(int(i0) >> (u & 31)) << (4027901863u & 31)); continue; }
      } }
    } else {
      u += uniforms[0].z;
      d = ((c >> (d & 31)) - 203594660u);
      d ^= uint(int(id) >> (2905072889u & 31));
      [branch] if ((reversebits(id)) < id) {
        { uint t = c; c = b; b = t; }
        v += ((u * u) / (4069447508u | 1));
        a = v;
        d ^= uint(int(d) >> (625354439u & 31));
      } else {
        v ^= (uint(int(uniforms[3].z) >> (2147483647u & 31)) >> ((v | 3u) & 31));
      }
    }
    v = (uniforms[v & 3].w < (uniforms[1].z >> (3928318707u & 31)) ? (uniforms[2].z | v) : min(v, uniforms[3].z));
    v = (firstbithigh((v < uniforms[0].z ? u : uniforms[2].z)));
    v ^= u;
  } else {
    array[min(c, d) & 3] = c;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((uniforms[0].z * v)) < int((int(uniforms[1].z) >= int(u) ? u : u))) {
        v ^= (min(u, 2600387960u) & 65u);
        c = (((uint(min(int(b), int(a))) ^ (countbits(b))) & 1) == 0 ? (b - b) : uint(int(a) >> (d & 31)));
      }
      [branch] if (((uint(max(int(d), int(d))) ^ id) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((uint(int(uniforms[1].z) >> (1521865759u & 31)) ^ c) & 1) == 0) { continue; }
      [branch] if (int(((id & 7) < 4 ? a : id)) < int(uint(max(int(a), int(641u))))) { b ^= id; continue; }
    } }
    u = uniforms[3].z;
  }
  a = array[array[b & 3] & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
