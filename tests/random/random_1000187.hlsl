cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((b & 31u) < (reversebits(id))) {
    b = array[id & 3];
  } else {
    [branch] if (d < (d >> (a & 31))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        array[(c >> (c & 31)) & 3] = uint(min(int((uint(abs(int(id))))), int(4262223307u)));
        u ^= (((-u) & 3) != ((countbits(v)) & 3) ? uniforms[uniforms[3].z & 3].w : min(uniforms[0].z, u));
      } }
      v = (u / ((uniforms[3].z * v) | 1));
      c += (c | (a ^ id));
      v ^= ((int(v) < int(u) ? v : v) / (min(v, v) | 1));
    } else {
      a ^= (int(id) >= int(array[c & 3]) ? (c % (1012848302u | 2)) : (d / (b | 1)));
      b = (a | (id | b));
      d ^= (array[c & 3] ^ 4093738961u);
    }
    array[(uniforms[0].z >> (d & 31)) & 3] = (firstbithigh(c));
    c = (reversebits(uint(int(c) >> (id & 31))));
  }
  d += (((id & 7) < 5 ? a : b) / (1410092449u | 1));
  b ^= ((firstbithigh(d)) >> (max(a, 2147483648u) & 31));
  a += a;
  [forcecase] switch (array[d & 3] & 7) {
  case 3: {
    d += id;
    u += uniforms[uint(max(int(u), int(1996739685u))) & 3].w;
    break;
  }
  case 5:
  case 4: {
    c = array[uint(min(int(v), int(id))) & 3];
    break;
  }
  case 0:
  default: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v ^= (uniforms[uniforms[2].z & 3].w % ((v - u) | 2));
      } }
      [forcecase] switch ((u / (uniforms[0].z | 1)) & 7) {
      case 2: {
        array[uniforms[id & 3].w & 3] = (uint(min(int(c), int(4190198916u))) & (d ^ 5u));
        [branch] if (int(array[d & 3]) >= int(array[id & 3])) { d += min(c, (~id)); discard; }
        break;
      }
      default: {
        [branch] if (int(uniforms[i0 & 3].w) >= int((reversebits(i0)))) { break; }
        break;
      }
      case 1: {
        u += (((uniforms[u & 3].w ^ (u & u)) & 1) == 0 ? min(u, 2291386558u) : (v % (1354709957u | 2)));
        break;
      }
      }
      [branch] if ((((v % (uniforms[1].z | 2)) ^ min(i0, uniforms[2].z)) & 1) == 0) { v += uint(min(int(u), int(v))); continue; }
      [branch] if ((id & 7) < 3) { a += (int((b + 0u)) < int((int(i0) >= int(u) ? d : d)) ? uint(min(int(b), int(16777215u))) : (i0 >> (3836951844u & 31))); break; }
    } }
    [branch] if (int((c ^ 3166796448u)) < int((a - u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
