cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  uint e0 = source[(id + 1) % 42].x * 3u;
  uint e1 = source[(id + 2) % 42].y * 5u;
  uint e2 = source[(id + 3) % 42].z * 7u;
  uint e3 = source[(id + 4) % 42].w * 9u;
  uint e4 = source[(id + 5) % 42].x * 11u;
  uint e5 = source[(id + 6) % 42].y * 13u;
  uint e6 = source[(id + 7) % 42].z * 15u;
  uint e7 = source[(id + 8) % 42].w * 17u;
  uint e8 = source[(id + 9) % 42].x * 19u;
  uint e9 = source[(id + 10) % 42].y * 21u;
  uint e10 = source[(id + 11) % 42].z * 23u;
  uint e11 = source[(id + 12) % 42].w * 25u;
  uint e12 = source[(id + 13) % 42].x * 27u;
  uint e13 = source[(id + 14) % 42].y * 29u;
  uint e14 = source[(id + 15) % 42].z * 31u;
  uint e15 = source[(id + 16) % 42].w * 33u;
  uint e16 = source[(id + 17) % 42].x * 35u;
  uint e17 = source[(id + 18) % 42].y * 37u;
  uint e18 = source[(id + 19) % 42].z * 39u;
  uint e19 = source[(id + 20) % 42].w * 41u;
  [branch] if (int((-v)) < int((id << (e3 & 31)))) { discard; }
  { precise uint t = ((id & 7) < 6 ? uint(min(int(b), int(e5))) : array[e2 & 3]); e8 = t; }
  [forcecase] switch ((u - 2653905023u) & 7) {
  case 6: {
    v += ((uint(abs(int(u)))) & (uniforms[0].z * uniforms[0].z));
    { precise uint t = uint(min(int((e13 % (e18 | 2))), int((e14 ^ 1666208103u)))); e15 ^= t; }
    break;
  }
  case 7: {
    [branch] if (int(uint(int(e0) >> (238053283u & 31))) < int(e0)) {
      e8 += ((e9 % (1559411448u | 2)) * uint(min(int(e12), int(e1))));
    } else {
      e9 ^= array[(e2 * e1) & 3];
      [branch] if (((v >> (u & 31)) & 3) != ((v >> (uniforms[3].z & 31)) & 3)) {
        array[(e3 * e14) & 3] = (reversebits((~e14)));
        u += (firstbithigh((uniforms[3].z / (uniforms[2].z | 1))));
        e11 += (-uint(max(int(a), int(255u))));
        e5 = (firstbithigh((~e11)));
      }
    }
    e4 = (((e6 + e18) & 3) != (uniforms[3].z & 3) ? (v * e4) : min(d, e19));
    break;
  }
  case 2: {
    { precise uint t = uniforms[(e4 * 2995654377u) & 3].w; e19 ^= t; }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { uint old; InterlockedMin(slots[id], (e10 ^ e2), old); a ^= old; }
      u = ((i0 - v) < (uniforms[1].z & v) ? (i0 % (u | 2)) : ((i0 & 3) != (uniforms[3].z & 3) ? uniforms[2].z : uniforms[1].z));
      [branch] if (int(u) < int(u)) {
        { precise uint t = (array[e5 & 3] + 4294967280u); e7 ^= t; }
        [branch] if (uint(max(int(e8), int(e14))) < (e5 * uniforms[0].z)) { d = uint(min(int(max(e14, 4294967295u)), int(min(e13, 3u)))); continue; }
        e1 ^= uint(max(int((i0 >> (e13 & 31))), int(array[e15 & 3])));
        [branch] if (int(i0) < int((uniforms[1].z + u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    break;
  }
  }
  [branch] if (((int(v) >= int(uniforms[1].z) ? v : uniforms[1].z) & 3) != ((uniforms[2].z | u) & 3)) { discard; }
  [branch] if (int((uniforms[2].z * 712168375u)) >= int(v)) {
    [branch] if (int(v) >= int(uint(min(int(uniforms[2].z), int(2630262968u))))) {
      { precise uint t = uniforms[(e17 & 697264929u) & 3].w; e10 ^= t; }
    } else {
      e2 = e9;
      { uint old; InterlockedMax(slots[id], (e17 - e16), old); b ^= old; }
    }
    e6 += (int((~e5)) < int((e18 | e15)) ? e10 : (u / (840894767u | 1)));
    e15 += (reversebits(e3));
    e1 ^= (d * 2171045243u);
  }
  [branch] if (uint(int(v) >> (721189459u & 31)) >= u) {
    [forcecase] switch ((u >> (3279479126u & 31)) & 7) {
    default: {
      e13 ^= ((((e10 ^ e8) & 1) == 0 ? e14 : a) % (54058908u | 2));
      break;
    }
    case 2: {
      [branch] if ((uint(int(e12) >> (e16 & 31)) & 3) != ((uniforms[0].z ^ 2362913561u) & 3)) {
        { uint old; InterlockedAnd(slots[id], max(e9, 16u), old); a ^= old; }
        e0 = ((((e7 + c) ^ (countbits(e11))) & 1) == 0 ? e18 : (e1 >= id ? uniforms[0].z : b));
        { precise uint t = e14; e17 = t; }
        e16 ^= (u ^ 32u);
      }
      e0 ^= ((e3 >> (e19 & 31)) - 641u);
      break;
    }
    case 6:
    case 4: {
      [branch] if (((e8 ^ (uniforms[0].z << (c & 31))) & 1) == 0) {
        e19 = (int((e5 % (uniforms[0].z | 2))) < int((e0 / (e11 | 1))) ? e0 : uint(int(e11) >> (e0 & 31)));
        e8 ^= ((e18 * e2) & 3u);
        u += (firstbitlow(uint(min(int(uniforms[1].z), int(v)))));
      }
      break;
    }
    }
    e16 ^= (countbits((e10 + 32u)));
    array[(firstbitlow(e9)) & 3] = (array[e13 & 3] & (int(e13) >= int(d) ? e2 : v));
    e9 += uint(int((e7 - 2949234858u)) >> (432547259u & 31));
  }
  e2 += e3;
  array[e12 & 3] = ((id - e0) & 4056359702u);
  { precise uint t = (firstbithigh(uint(int(e9) >> (2147483647u & 31)))); e4 ^= t; }
  d ^= uniforms[(c - e16) & 3].w;
  [branch] if (int(uint(max(int(e13), int(e18)))) >= int(e19)) { discard; }
  [branch] if ((e15 + e14) < (-a)) { array[e6 & 3] = (e18 < uint(max(int(e3), int(id))) ? (countbits(e1)) : (v - c)); discard; }
  e10 = b;
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
