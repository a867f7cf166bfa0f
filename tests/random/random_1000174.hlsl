cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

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
  v += ((uniforms[0].z & uniforms[2].z) >> (u & 31));
  d += ((e1 >> (e16 & 31)) << (3173023621u & 31));
  [branch] if ((v >= u ? uniforms[0].z : v) < u) {
    [branch] if ((firstbitlow(e18)) >= (e1 >> (4294967295u & 31))) { v += (uint(int(u) >> (uniforms[2].z & 31)) % ((u % (u | 2)) | 2)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((e19 * e19) < uniforms[1].z) {
      e5 = (uniforms[e15 & 3].w | 1417404478u);
    }
    v ^= ((int(v) < int(uniforms[2].z) ? u : uniforms[1].z) / (v | 1));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((e0 ^ e2) >= (e18 % (b | 2))) { continue; }
        [branch] if (int(array[i0 & 3]) >= int((e6 + b))) { continue; }
        e9 += (int((~c)) < int((uniforms[0].z | 16777215u)) ? (c + e17) : (c & a));
        e6 += uint(int((e9 & e19)) >> (3074952430u & 31));
      } }
      [branch] if ((uint(min(int(u), int(u))) & 3) != (i0 & 3)) { u += (firstbitlow(v)); break; }
    } }
  } else {
    e12 ^= (e8 | uint(int(e7) >> (e7 & 31)));
    e4 ^= e9;
    v += ((uniforms[3].z % (v | 2)) >> (255u & 31));
  }
  [branch] if ((id & 7) < 4) { e14 += ((e19 & uniforms[3].z) / (64u | 1)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v = uniforms[uniforms[uniforms[0].z & 3].w & 3].w;
  e9 += (uniforms[e7 & 3].w / (65535u | 1));
  [branch] if (((u * uniforms[1].z) & 3) != (min(v, 1390350735u) & 3)) {
    [forcecase] switch ((v + 65u) & 7) {
    case 2:
    case 7:
    case 0:
    default: {
      [branch] if (int((uniforms[1].z - e15)) >= int(min(e1, e7))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 6: {
      e13 = uint(int(max(e14, 1371597552u)) >> (2070110763u & 31));
      break;
    }
    }
    e5 ^= uint(max(int(e3), int(641u)));
    e11 ^= c;
  } else {
    e17 += ((b % (uniforms[0].z | 2)) % (e8 | 2));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((u & 32u) & 3) != ((v >> (u & 31)) & 3)) { array[b & 3] = e18; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(min(u, uniforms[1].z)) >= int(uint(min(int(u), int(u))))) { break; }
      [branch] if (int(uniforms[i0 & 3].w) >= int((i0 - v))) {
        u += uint(min(int((v - v)), int(16777215u)));
        v = uint(int((-i0)) >> (min(i0, uniforms[0].z) & 31));
        v += uint(int((i0 ^ 2705692224u)) >> (3048673627u & 31));
      } else {
        u ^= (min(u, 31u) % ((u + uniforms[1].z) | 2));
      }
    } }
  }
  [branch] if ((e11 & 3) != ((e8 % (uniforms[2].z | 2)) & 3)) {
    { uint t = e0; e0 = e16; e16 = t; }
    [branch] if (int((~e3)) >= int((e3 >> (e3 & 31)))) {
      [branch] if (int(uint(max(int(e10), int(168307852u)))) >= int((int(v) >= int(c) ? e15 : e6))) {
        [branch] if (int((uniforms[2].z >> (e11 & 31))) >= int(uint(min(int(e4), int(2794012708u))))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e4 += min((e15 & e13), 2u);
        v += (u << ((u / (v | 1)) & 31));
        v = ((u >> (32u & 31)) * ((u & 3) != (v & 3) ? uniforms[3].z : u));
      }
    } else {
      [forcecase] switch ((firstbitlow(v)) & 7) {
      case 2:
      case 0:
      case 1:
      case 6: {
        [branch] if (int((e7 / (4000040039u | 1))) < int(b)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      v = u;
      e1 ^= (reversebits((e7 / (32u | 1))));
      [branch] if (v < (int(v) < int(v) ? v : v)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } else {
    { uint t = e3; e3 = e1; e1 = t; }
    [branch] if ((e14 % (d | 2)) >= (e9 | 5u)) { e15 += (max(e16, 1530060810u) | (uniforms[1].z < e12 ? b : v)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    e4 += (reversebits(uint(min(int(e6), int(e18)))));
  }
  e4 = b;
  [branch] if (int((e2 % (e19 | 2))) < int(e0)) {
    [branch] if (uniforms[1].z >= (u / (1942371956u | 1))) {
      e3 ^= array[(id - 1895575950u) & 3];
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = e9; e9 = e11; e11 = t; }
        e18 ^= e4;
      } }
      e3 ^= (max(e15, e10) >> (1579421468u & 31));
      array[(e14 | e6) & 3] = uint(max(int(array[v & 3]), int((e18 & 2977832u))));
    }
    v ^= uint(max(int((uint(abs(int(u))))), int((uniforms[3].z * 4288727736u))));
    c = v;
  } else {
    e1 ^= uint(int((firstbitlow(uniforms[0].z))) >> (e17 & 31));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    e18 += e12;
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (((e10 ^ b) & 1) == 0) {
        array[(e0 * 2029326282u) & 3] = ((id ^ e1) | 255u);
        v ^= (uint(max(int(uniforms[1].z), int(572639524u))) / ((i1 - u) | 1));
      }
      v += ((v ^ i1) << (2u & 31));
      [branch] if (((firstbithigh(uniforms[0].z)) & 3) != ((b * 4000872826u) & 3)) {
        [branch] if (int((i1 << (2147483648u & 31))) < int(max(i0, 641u))) { { uint t = e15; e15 = e13; e13 = t; } continue; }
        [branch] if (int((e9 * e0)) < int((e18 * i1))) { v += i0; break; }
      }
    } }
    [branch] if (uint(int(v) >> (v & 31)) >= (v < uniforms[3].z ? i0 : uniforms[0].z)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  e19 ^= ((e14 >> (16u & 31)) ^ 834281791u);
  v = u;
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
