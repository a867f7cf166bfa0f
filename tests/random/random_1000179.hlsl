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
  [forcecase] switch ((int(u) >= int(v) ? uniforms[3].z : u) & 7) {
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((e4 % (id | 2))) < int((uniforms[0].z ^ e18))) { { precise uint t = ((e16 < a ? b : e3) / (1550346874u | 1)); e0 = t; } continue; }
      v = (int((u ^ i0)) < int(uint(int(uniforms[3].z) >> (2u & 31))) ? (uniforms[0].z * 65535u) : uniforms[u & 3].w);
    } }
    { precise uint t = d; e9 ^= t; }
    break;
  }
  case 7: {
    [branch] if (uniforms[2].z >= e8) {
      [branch] if ((reversebits(uniforms[1].z)) < v) {
        u = (uniforms[uniforms[3].z & 3].w < v ? uint(min(int(v), int(v))) : v);
      } else {
        e19 ^= ((reversebits(e11)) ^ e12);
      }
      [branch] if ((id & 7) < 6) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      e0 ^= ((d * e19) << (2147483648u & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((d ^ e10) < max(e6, e14)) { b ^= (~e0); continue; }
        e16 += ((i0 / (b | 1)) + (countbits(e10)));
      } }
    } else {
      [branch] if ((uniforms[1].z / (2367805050u | 1)) >= min(u, 1956787574u)) {
        array[(e14 | 2147483647u) & 3] = b;
        e11 ^= e16;
      } else {
        array[(int(e19) < int(d) ? e5 : e16) & 3] = (uint(abs(int((uint(abs(int(e18))))))));
        { precise uint t = e17; e9 += t; }
        e4 += ((v >> (2225761872u & 31)) - 32u);
      }
      [branch] if ((max(v, v) & 3) != ((uint(abs(int(v)))) & 3)) {
        { uint t = e15; e15 = e3; e3 = t; }
        { precise uint t = (max(e5, 0u) < (e16 ^ 0u) ? array[e4 & 3] : (firstbithigh(e8))); e18 ^= t; }
        e18 ^= (d + 641u);
      } else {
        e17 += uniforms[(e11 >= e8 ? u : e7) & 3].w;
        { uint t = e11; e11 = e5; e5 = t; }
      }
      e5 ^= uint(min(int((reversebits(e1))), int((e16 >> (u & 31)))));
      array[(e5 - e16) & 3] = (e2 ^ 926980397u);
    }
    [branch] if (int((u - e19)) >= int((reversebits(e13)))) { discard; }
    break;
  }
  case 6: {
    u = ((v * u) / (31u | 1));
    break;
  }
  case 1: {
    e5 = (((id & 7) < 2 ? e7 : e0) ^ 3u);
    break;
  }
  }
  { precise uint t = (min(uniforms[1].z, e9) + 2034500270u); e14 = t; }
  e15 ^= ((e8 ^ a) - 3616247646u);
  e19 ^= (uint(abs(int(a))));
  [forcecase] switch (uniforms[v & 3].w & 7) {
  case 3: {
    v += min(v, (v | 902067480u));
    [branch] if (int(array[e9 & 3]) >= int((b + e18))) {
      e5 = e8;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        e17 += e13;
        u ^= (uniforms[2].z - min(uniforms[1].z, 3095793247u));
        e18 ^= (e0 + e9);
      } }
      [forcecase] switch (b & 7) {
      default: {
        e8 = ((a * e10) / (1093270862u | 1));
        break;
      }
      case 0:
      case 3:
      case 4: {
        e1 = (e11 / ((-d) | 1));
        break;
      }
      }
    }
    break;
  }
  default: {
    [forcecase] switch (uint(min(int(uniforms[1].z), int(e5))) & 7) {
    case 4: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((e10 % (e19 | 2)) < (e16 << (e10 & 31))) { break; }
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v ^= (uniforms[v & 3].w >= (u + 16777215u) ? uint(min(int(i0), int(u))) : (v >> (16u & 31)));
      } }
      break;
    }
    default: {
      { precise uint t = ((e11 & e14) % ((u >> (e4 & 31)) | 2)); e11 += t; }
      [branch] if (int((v * 3158867588u)) < int((u * uniforms[1].z))) { discard; }
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((e13 - i0) >= (d >= a ? e14 : e18)) { continue; }
        e4 ^= ((e17 - e6) - 1621678704u);
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        e17 ^= e2;
        e15 = ((e11 >> (3065096549u & 31)) / ((e0 >> (e1 & 31)) | 1));
        { precise uint t = ((firstbitlow(e3)) >> ((int(id) >= int(e7) ? e17 : e11) & 31)); e12 ^= t; }
      } }
      break;
    }
    case 6: {
      e9 += uint(min(int((reversebits(e19))), int(uniforms[b & 3].w)));
      break;
    }
    }
    array[e11 & 3] = (min(e15, e0) >> (731337559u & 31));
    break;
  }
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((u ^ (firstbitlow(i0))) & 1) == 0) { continue; }
      array[e8 & 3] = array[(e5 >> (e14 & 31)) & 3];
      [branch] if (int(uniforms[3].z) < int((v * 2212885333u))) { break; }
    } }
    e14 = uint(max(int((~e14)), int(e17)));
    break;
  }
  case 6: {
    e7 ^= uint(int(uint(int(e1) >> (1519632403u & 31))) >> ((u / (7u | 1)) & 31));
    d += ((uniforms[1].z | e19) - (uniforms[3].z >> (e6 & 31)));
    break;
  }
  }
  c ^= (e12 * (e19 / (e9 | 1)));
  v += ((uint(abs(int(uniforms[2].z)))) | 3428285814u);
  [branch] if (uint(int(uniforms[1].z) >> (65u & 31)) < uniforms[0].z) {
    e14 = min(e8, (u >> (e1 & 31)));
  } else {
    { precise uint t = ((e15 - e10) % (1u | 2)); e2 = t; }
    [branch] if ((e17 * 255u) >= uniforms[d & 3].w) {
      v += uniforms[uint(int(v) >> (2147483647u & 31)) & 3].w;
      { precise uint t = uint(max(int(v), int((e8 * 64u)))); e12 += t; }
      [branch] if (((uniforms[3].z ^ (u << (0u & 31))) & 1) == 0) {
        e17 = uniforms[(e6 << (3777383129u & 31)) & 3].w;
        e15 = ((e6 & e8) < (e15 - 4294967280u) ? ((e10 & 3) != (e0 & 3) ? e16 : e19) : e5);
      }
    } else {
      e2 += max(e15, 64u);
      [branch] if (int(e7) < int((e5 * e0))) {
        e18 = array[(b + 3879301564u) & 3];
      } else {
        c = ((-e3) / (7u | 1));
        e17 ^= e7;
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = e18; e18 = e9; e9 = t; }
        { precise uint t = array[uint(asfloat(a)) & 3]; e12 = t; }
        { uint t = e18; e18 = b; b = t; }
      } }
    }
    [branch] if (int(uniforms[v & 3].w) < int(max(uniforms[2].z, 16777215u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  u = min((reversebits(v)), 2838958483u);
  e2 = uint(int(uint(min(int(e5), int(c)))) >> (65535u & 31));
  e19 = (e3 + (e11 & e19));
  [branch] if (int((u < u ? uniforms[1].z : u)) < int(uniforms[u & 3].w)) { e2 = e16; discard; }
  e19 = uint(int(uint(min(int(u), int(1009604843u)))) >> (uint(min(int(uniforms[0].z), int(e12))) & 31));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    e4 = e13;
    e7 ^= (firstbitlow((uniforms[0].z - i0)));
    [forcecase] switch ((e7 / (e5 | 1)) & 7) {
    case 0: {
      array[e4 & 3] = array[(countbits(e19)) & 3];
      break;
    }
    case 4: {
      [branch] if ((e16 | u) < e5) { e12 = uniforms[3].z; break; }
      break;
    }
    case 1: {
      [branch] if (e12 < (countbits(id))) { break; }
      v ^= ((v - 1206777710u) * (int(v) < int(u) ? uniforms[1].z : i0));
      break;
    }
    default: {
      [forcecase] switch (uniforms[v & 3].w & 7) {
      case 7:
      default: {
        e13 = ((a / (e15 | 1)) + 1330599156u);
        break;
      }
      case 4: {
        c = e0;
        { precise uint t = ((id & 7) < 2 ? uint(int(e9) >> (e2 & 31)) : (e0 - 917455487u)); a = t; }
        break;
      }
      case 1: {
        [branch] if ((((i0 + v) ^ u) & 1) == 0) { { precise uint t = e0; e15 ^= t; } break; }
        { precise uint t = uint(int(e1) >> ((((e4 ^ u) & 1) == 0 ? uniforms[3].z : e11) & 31)); e17 = t; }
        break;
      }
      case 6: {
        [branch] if (int((reversebits(d))) < int(array[a & 3])) { e2 += uint(min(int((int(e10) < int(e2) ? i0 : e2)), int((-e9)))); break; }
        break;
      }
      }
      break;
    }
    }
  } }
  { precise uint t = max(e0, e8); e4 += t; }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
