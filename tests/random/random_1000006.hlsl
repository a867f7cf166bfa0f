cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= c;
  [branch] if ((firstbithigh(u)) < (u * v)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      b = (uint(int(c) >> (c & 31)) >= (v % (b | 2)) ? (-id) : (b * i0));
      [forcecase] switch ((i0 - 3u) & 7) {
      case 7: {
        u += (int(uint(int(u) >> (v & 31))) < int(v) ? min(i0, u) : (v << (i0 & 31)));
        array[id & 3] = (firstbithigh((d * id)));
        break;
      }
      case 4: {
        [branch] if ((d < a ? v : c) >= (countbits(d))) { break; }
        break;
      }
      case 6: {
        [branch] if ((uniforms[0].z ^ 641u) < uniforms[i0 & 3].w) { break; }
        break;
      }
      case 0: {
        array[array[id & 3] & 3] = array[c & 3];
        break;
      }
      default: {
        a ^= id;
        [branch] if ((((a >> (c & 31)) ^ (firstbitlow(u))) & 1) == 0) { break; }
        break;
      }
      }
    } }
    b ^= uint(max(int(min(id, 2147483648u)), int(a)));
  }
  d += id;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((c << (1u & 31)) < uint(int(c) >> (3571988528u & 31))) { b = (firstbithigh((d & d))); continue; }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      a ^= (a * (b + d));
      { precise uint t = c; a = t; }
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
