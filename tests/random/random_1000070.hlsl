cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = array[(int(id) < int(c) ? id : a) & 3];
  b ^= (max(a, uniforms[2].z) * 1486675588u);
  d += uniforms[2].z;
  v ^= uniforms[0].z;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (uniforms[2].z & 7) {
    case 5: {
      [branch] if (((a + 3355669679u) & 3) != ((id << (b & 31)) & 3)) {
        [branch] if ((id & 7) < 1) { break; }
        b += ((b << (id & 31)) < c ? array[v & 3] : (b | c));
        [branch] if ((((id & 7) < 6 ? id : id) & 3) != (uint(min(int(c), int(1297445192u))) & 3)) { v += ((uniforms[3].z & 352424169u) + uint(min(int(u), int(1643514772u)))); break; }
        a = ((d + b) / ((a ^ b) | 1));
      }
      break;
    }
    case 4: {
      [branch] if ((i0 & b) < uint(int(id) >> (16u & 31))) { break; }
      [branch] if (int((id / (i0 | 1))) >= int((id * id))) { b += ((id >> (a & 31)) / (uint(max(int(u), int(641u))) | 1)); break; }
      break;
    }
    default: {
      [branch] if (min(b, d) >= d) { break; }
      [branch] if ((id & 3) != (uniforms[uniforms[2].z & 3].w & 3)) { u += min((reversebits(i0)), (uniforms[0].z ^ v)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
