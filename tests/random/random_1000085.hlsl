cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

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
  { precise uint t = (e0 - 3402317400u); c = t; }
  array[e2 & 3] = ((d >> (3357898472u & 31)) << (2147483648u & 31));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((((~v) ^ max(id, e10)) & 1) == 0) {
      { precise uint t = uniforms[uint(max(int(e11), int(v))) & 3].w; e19 += t; }
      [branch] if (((min(v, uniforms[2].z) ^ (firstbitlow(u))) & 1) == 0) { v += v; continue; }
      [branch] if ((firstbithigh(e10)) < e8) { array[(e10 * 4294967295u) & 3] = ((e16 >> (e5 & 31)) / (e18 | 1)); continue; }
      [forcecase] switch (v & 7) {
      case 6:
      case 4: {
        { uint t = e19; e19 = e2; e2 = t; }
        break;
      }
      default: {
        [branch] if (int((reversebits(u))) >= int((u << (v & 31)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1: {
        [branch] if ((id & 7) < 6) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[uint(max(int(d), int(e8))) & 3] = (min(e19, i0) & 32u);
        break;
      }
      case 2: {
        e5 ^= uint(int(e17) >> (1437256392u & 31));
        break;
      }
      case 7: {
        { precise uint t = ((e19 % (e10 | 2)) << (array[e9 & 3] & 31)); a += t; }
        break;
      }
      }
    }
  } }
  [branch] if ((uint(max(int(e6), int(e0))) & 3) != ((e16 % (255u | 2)) & 3)) {
    { precise uint t = (reversebits(e15)); e9 = t; }
    [branch] if (int((e17 << (u & 31))) < int(array[e9 & 3])) {
      [branch] if (e8 < (e0 / (1797125208u | 1))) {
        a = uint(min(int(uint(min(int(e12), int(e7)))), int(array[e3 & 3])));
      } else {
        { precise uint t = ((e7 ^ e5) & 31u); b ^= t; }
      }
      [branch] if ((uniforms[3].z * v) < v) {
        e16 ^= (~(reversebits(uniforms[0].z)));
        { uint t = e13; e13 = e0; e0 = t; }
        e6 += (b << (1790177029u & 31));
        { uint t = e18; e18 = e19; e19 = t; }
      } else {
        [branch] if (uint(max(int(v), int(3891998518u))) >= (v ^ 1826797717u)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= v;
        e12 += (e17 + (firstbitlow(e18)));
      }
    } else {
      a = min(e7, e5);
      u += (firstbitlow(u));
    }
    [branch] if (int(uniforms[2].z) < int((-uniforms[1].z))) {
      { precise uint t = e0; e10 ^= t; }
      [forcecase] switch (array[e14 & 3] & 7) {
      case 4: {
        e18 = ((e5 << (v & 31)) >> ((~u) & 31));
        e11 = (uint(min(int(e12), int(269773336u))) / ((e19 | 2125848382u) | 1));
        break;
      }
      case 7: {
        { precise uint t = uint(max(int((firstbithigh(e5))), int(1584947452u))); e2 += t; }
        b = (reversebits((e5 + e6)));
        break;
      }
      case 1:
      case 0:
      case 2: {
        e2 ^= e13;
        break;
      }
      }
    } else {
      { uint t = e2; e2 = e12; e12 = t; }
    }
  } else {
    { precise uint t = min((e13 | 528384162u), (firstbitlow(e5))); e11 += t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      e16 ^= min(((id & 7) < 2 ? e6 : e10), 3061907537u);
      e7 += (firstbitlow(max(e18, v)));
    } }
    [branch] if (((uint(max(int(e9), int(e0))) ^ (d ^ 7u)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    e15 = (firstbithigh(array[e8 & 3]));
  }
  e18 = (e16 >> (686299466u & 31));
  [branch] if ((array[e14 & 3] & 3) != ((e1 ^ e1) & 3)) {
    u = uniforms[1].z;
    [branch] if ((((e17 << (a & 31)) ^ (e18 % (4085114935u | 2))) & 1) == 0) { array[(~e12) & 3] = (e9 >= (int(u) < int(e8) ? e7 : e0) ? uniforms[b & 3].w : (e0 ^ 1329477360u)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  e17 = ((e19 - 2647894332u) & 1u);
  { precise uint t = (((countbits(v)) & 3) != ((e18 % (2u | 2)) & 3) ? (e0 + e6) : uint(int(e5) >> (735178812u & 31))); e10 = t; }
  { precise uint t = ((d & 641u) >> (array[e12 & 3] & 31)); d ^= t; }
  [forcecase] switch ((u ^ uniforms[0].z) & 7) {
  case 7: {
    array[v & 3] = e12;
    e13 += v;
    break;
  }
  case 3: {
    [branch] if (int((u - u)) >= int(u)) {
      e18 += e10;
    }
    break;
  }
  case 1: {
    [branch] if (u < (uniforms[0].z - 3045347051u)) { array[e13 & 3] = (countbits((d | 5u))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      e2 ^= min((countbits(e9)), uniforms[c & 3].w);
    } }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((((i0 >> (e1 & 31)) ^ (i0 >> (2708058766u & 31))) & 1) == 0) {
        v += (uniforms[i0 & 3].w * (v < u ? u : i0));
        e18 = (e15 - 4294967295u);
      } else {
        e11 += (uint(int(c) >> (e10 & 31)) / (4294967280u | 1));
        [branch] if (min(u, v) >= (reversebits(uniforms[0].z))) { continue; }
        [branch] if ((e19 & 3) != ((e11 - 16777215u) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e10 += (firstbitlow((e6 & e15)));
      }
      e15 ^= (e14 & array[id & 3]);
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b = min((u ^ a), 92949801u);
        [branch] if ((reversebits(i1)) < (v & 3156892545u)) { e14 = id; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } }
    [branch] if (min(e14, 31u) < e0) {
      [branch] if (int((~u)) >= int((v ^ uniforms[0].z))) {
        e16 += v;
        { precise uint t = e14; e6 = t; }
      } else {
        e2 ^= uniforms[(e6 << (1651284847u & 31)) & 3].w;
        { uint t = e5; e5 = e4; e4 = t; }
        e7 = array[min(e0, e7) & 3];
        e6 += ((e7 / (e8 | 1)) - (e5 << (812640669u & 31)));
      }
    } else {
      array[max(e14, e16) & 3] = uniforms[3].z;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        e7 += uint(int((c << (e7 & 31))) >> (7u & 31));
        e1 += e1;
      } }
    }
    break;
  }
  }
  { uint t = e1; e1 = e16; e16 = t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    u += (uint(abs(int((-v)))));
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      v ^= uint(int((v % (u | 2))) >> (u & 31));
      [branch] if (int((i1 | i1)) >= int((i0 * 65u))) { { uint t = e19; e19 = e3; e3 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (uniforms[u & 3].w >= (i1 | u)) { break; }
    } }
    [branch] if ((((i0 & 2430944914u) ^ uint(max(int(i0), int(16777215u)))) & 1) == 0) { array[min(id, 3679515831u) & 3] = uint(min(int((e2 * e6)), int(array[e1 & 3]))); break; }
  } }
  [branch] if ((u / (uniforms[0].z | 1)) < (uniforms[0].z << (v & 31))) {
    [branch] if (((((id & 7) < 4 ? e5 : e11) ^ (-e7)) & 1) == 0) { v = min(((v & 3) != (v & 3) ? uniforms[2].z : v), 65u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { precise uint t = uint(max(int((e3 / (4294967295u | 1))), int(e0))); a ^= t; }
    [branch] if (int(uniforms[2].z) < int(uniforms[2].z)) {
      e15 += uint(int((u | e6)) >> (2164593259u & 31));
      e8 = uint(int((e16 + 3388126704u)) >> (2117298104u & 31));
    } else {
      e12 ^= e3;
      e14 = ((e16 * d) * uniforms[d & 3].w);
      [branch] if (((uint(min(int(e6), int(e11))) ^ uint(max(int(e19), int(e15)))) & 1) == 0) {
        { precise uint t = (e17 / ((firstbithigh(c)) | 1)); d ^= t; }
        array[(v >> (2634210342u & 31)) & 3] = (uint(max(int(u), int(e15))) - 65u);
      }
    }
    { precise uint t = uniforms[2].z; e0 = t; }
  } else {
    e8 ^= (uint(int(id) >> (2171861217u & 31)) << (494958796u & 31));
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((e9 / (3944528808u | 1)) < (e4 >> (32u & 31))) { break; }
    [forcecase] switch ((e10 >> (e14 & 31)) & 7) {
    case 1: {
      [forcecase] switch ((e5 * 4199317472u) & 7) {
      case 3: {
        u = (uint(abs(int((u >> (uniforms[1].z & 31))))));
        { precise uint t = ((u + u) - (e15 << (186157582u & 31))); e1 = t; }
        break;
      }
      default: {
        e19 = (~e9);
        break;
      }
      case 0:
      case 6: {
        { precise uint t = (e17 >> ((e5 | d) & 31)); e15 ^= t; }
        [branch] if (((v >> (uniforms[3].z & 31)) & 3) != ((u | v) & 3)) { { precise uint t = uniforms[(e13 << (e10 & 31)) & 3].w; e3 += t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        { precise uint t = (uint(max(int(e8), int(4211406847u))) + (v | d)); d = t; }
        { precise uint t = (uint(int(e0) >> (4294967280u & 31)) + 641u); e7 = t; }
        break;
      }
      }
      break;
    }
    case 2: {
      [branch] if ((id & 7) < 1) {
        e19 += max((e13 / (1088451287u | 1)), uint(min(int(e1), int(e0))));
        v += ((i0 + 641u) - i0);
      } else {
        e13 ^= ((e5 | 31u) ^ 16777215u);
        e3 = uint(max(int((a << (3u & 31))), int((e15 ^ a))));
        [branch] if ((array[a & 3] & 3) != (array[a & 3] & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if ((id & 7) < 5) { break; }
      { precise uint t = uint(float(min(0.75, double(float(int(e14)))))); e2 = t; }
      d = max((e9 / (1631387422u | 1)), 3167514058u);
    } }
  } }
  { precise uint t = (e7 + 21806633u); e19 = t; }
  [forcecase] switch ((uint(abs(int(e7)))) & 7) {
  case 0:
  default: {
    e14 = e4;
    { uint t = e7; e7 = e1; e1 = t; }
    break;
  }
  case 1: {
    [branch] if ((reversebits(uniforms[1].z)) >= u) {
      array[e4 & 3] = array[(d >> (663804507u & 31)) & 3];
      e18 += ((firstbitlow(e17)) * uint(min(int(e5), int(e11))));
    }
    { uint t = a; a = e18; e18 = t; }
    break;
  }
  case 3: {
    u = ((-v) >> (641u & 31));
    break;
  }
  case 2: {
    e15 ^= uint(max(int((e17 >= e6 ? e16 : u)), int(min(u, e5))));
    v = uniforms[uint(int(uniforms[0].z) >> (0u & 31)) & 3].w;
    break;
  }
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 9) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 11) % 42];
  result[id] = r;
}
