cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = id; a += t; }
  a = ((a ^ id) * 3u);
  a ^= a;
  a = (uint(min(int(a), int(d))) - (int(id) < int(d) ? id : a));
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
      [forcecase] switch (c & 7) {
      case 7: {
        v ^= ((uniforms[1].z >> (31u & 31)) >= (u < u ? i0 : u) ? i0 : (u >> (u & 31)));
        [branch] if ((id & 7) < 6) { v ^= (uint(max(int(v), int(i0))) * uniforms[i0 & 3].w); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1: {
        [branch] if (u < max(a, 3699707285u)) { break; }
        d += array[(v & id) & 3];
        break;
      }
      }
    } }
    [branch] if ((id & 7) < 5) {
      [branch] if (((v * 4294967295u) & 3) != (u & 3)) {
        { precise uint t = (u >> ((c >> (v & 31)) & 31)); b ^= t; }
        { precise uint t = ((d % (255u | 2)) * 1811620707u); a += t; }
      }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
