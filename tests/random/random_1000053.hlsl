cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= ((id ^ c) >> ((a | b) & 31));
  u = uniforms[min(uniforms[0].z, v) & 3].w;
  [branch] if (((uniforms[3].z ^ max(b, 3u)) & 1) == 0) {
    { uint t = b; b = c; c = t; }
    [branch] if (((((id & 7) < 1 ? b : id) ^ uint(max(int(id), int(d)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((uniforms[1].z - 16u) >= (u & 3858544781u)) { d ^= c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    [branch] if ((((int(d) < int(v) ? d : b) ^ (d - a)) & 1) == 0) {
      a ^= id;
      d += uint(max(int(min(c, 4294967295u)), int(1u)));
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch ((v / (2534615537u | 1)) & 7) {
      case 2: {
        [branch] if (((i0 ^ uint(max(int(uniforms[1].z), int(u)))) & 1) == 0) { v ^= max(((u & 3) != (v & 3) ? v : i0), uint(min(int(uniforms[1].z), int(i0)))); break; }
        break;
      }
      case 1: {
        c ^= uint(int(uint(min(int(d), int(1640749582u)))) >> (3747400612u & 31));
        a ^= (uniforms[b & 3].w < (a % (3236388786u | 2)) ? (c >> (a & 31)) : min(d, d));
        break;
      }
      default: {
        array[(countbits(d)) & 3] = (b / ((id / (id | 1)) | 1));
        break;
      }
      }
      [branch] if ((i0 & 3) != (uint(min(int(c), int(u))) & 3)) { u = (reversebits(i0)); break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d += array[(c - c) & 3];
      } }
    } }
    c ^= ((d | 2870788409u) << (b & 31));
    u ^= (uniforms[uniforms[0].z & 3].w - min(u, uniforms[1].z));
  }
  c = array[(firstbithigh(a)) & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
