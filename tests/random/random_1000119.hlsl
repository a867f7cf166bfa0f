cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += (c - d);
  d = uint(int((countbits(c))) >> (473623227u & 31));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b = ((d * uniforms[1].z) & (c - c));
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      u += v;
      [branch] if (int(uint(max(int(u), int(3204378783u)))) < int(id)) {
        { uint t = c; c = b; b = t; }
        d = (reversebits(uint(min(int(b), int(1142553257u)))));
        b = (firstbitlow(i0));
      } else {
        u = (uint(min(int(uniforms[1].z), int(3064381033u))) ^ 963049682u);
        [branch] if (int((v * a)) < int(max(c, b))) { discard; }
      }
      { uint t = a; a = b; b = t; }
    } }
    [branch] if (((v ^ (-uniforms[0].z)) & 1) == 0) {
      [branch] if ((((u / (462691751u | 1)) ^ (v / (2u | 1))) & 1) == 0) {
        [branch] if (int(uint(min(int(b), int(c)))) >= int(array[a & 3])) { v ^= uint(max(int((uniforms[3].z & 3620675287u)), int((uniforms[1].z / (1103558035u | 1))))); continue; }
        array[(firstbithigh(id)) & 3] = uint(min(int((id * c)), int(4294967280u)));
        a += uniforms[2].z;
        d ^= id;
      } else {
        [branch] if ((i0 >> (524376877u & 31)) < (((v ^ u) & 1) == 0 ? v : v)) { discard; }
        [branch] if (int((b | c)) < int(d)) { continue; }
      }
    }
  } }
  a += ((v ^ c) | id);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((uniforms[i0 & 3].w & 3) != ((i0 + u) & 3)) { v ^= uniforms[uint(int(uniforms[1].z) >> (u & 31)) & 3].w; break; }
    [branch] if (int(max(a, d)) >= int(id)) { c += (id << (1394875936u & 31)); continue; }
  } }
  [branch] if ((uint(abs(int(d)))) < (a * 1370382561u)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((id & 7) < 1) { b = ((d % (3957305944u | 2)) / (151532803u | 1)); break; }
      [branch] if ((id & 7) < 6) {
        b = b;
        c = ((((a ^ c) & 1) == 0 ? uniforms[2].z : d) ^ (id ^ 7u));
        [branch] if (int(c) < int(a)) { break; }
      } else {
        d = a;
        v = uniforms[uniforms[3].z & 3].w;
        b = ((uniforms[0].z >> (d & 31)) & 64u);
      }
    } }
    d = a;
  }
  u += v;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
