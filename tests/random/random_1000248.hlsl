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
  [branch] if ((~b) < uniforms[1].z) {
    e8 += max(array[e17 & 3], 1990995253u);
    [branch] if (int(uniforms[1].z) < int((v >> (u & 31)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int((v >> (u & 31))) < int(uint(min(int(u), int(uniforms[3].z))))) {
      [branch] if (int((uniforms[0].z % (u | 2))) < int((u % (v | 2)))) {
        array[(e8 / (d | 1)) & 3] = uint(int((e8 < e8 ? u : e2)) >> (4164225031u & 31));
        e1 = (firstbithigh((int(e7) >= int(e8) ? e15 : e15)));
        { uint t = e11; e11 = e9; e9 = t; }
        e10 += ((e5 >> (id & 31)) >= (-uniforms[0].z) ? array[e12 & 3] : uint(int(e8) >> (e11 & 31)));
      } else {
        a ^= (uint(min(int(e3), int(e9))) | 32u);
        e12 += (uint(int(e18) >> (1u & 31)) / (2307419731u | 1));
        e4 += uint(max(int((uniforms[3].z << (e19 & 31))), int(3091025347u)));
      }
    }
  } else {
    v += ((firstbithigh(u)) | 1834181587u);
    { precise uint t = (firstbithigh((e16 + 3820488140u))); e12 += t; }
  }
  v += ((u / (uniforms[1].z | 1)) & u);
  [branch] if (((u + 255u) & 3) != (uint(min(int(uniforms[1].z), int(1u))) & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((u | 2079040294u)) < int((i0 | uniforms[0].z))) { break; }
      [branch] if (e17 >= uint(int(e14) >> (e10 & 31))) {
        e16 = ((~e6) / (uint(max(int(e6), int(b))) | 1));
      }
      [branch] if ((uint(abs(int(e19)))) < e4) {
        { precise uint t = e6; e18 += t; }
      }
    } }
    array[(e1 | 2119224685u) & 3] = ((e14 - uniforms[3].z) * uint(max(int(e12), int(4294967295u))));
    [forcecase] switch ((e4 >> (e4 & 31)) & 7) {
    case 4:
    case 3: {
      e8 = e1;
      [branch] if (((firstbitlow(e0)) & 3) != (uint(int(e19) >> (4251294868u & 31)) & 3)) {
        { precise uint t = (int((e15 * e5)) < int((e2 & c)) ? (e1 >> (5u & 31)) : ((id & 7) < 3 ? e19 : e12)); e13 += t; }
        v = ((uniforms[0].z / (2147483647u | 1)) | uint(int(u) >> (2302954422u & 31)));
        array[(~e19) & 3] = e19;
      } else {
        e16 ^= (reversebits((int(e13) >= int(e4) ? e18 : e19)));
        e3 ^= min(max(id, 1617774200u), (e4 << (2702463921u & 31)));
        { precise uint t = e19; e16 ^= t; }
        e9 += min((a | 4162144717u), e11);
      }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        array[e0 & 3] = uint(min(int((e10 * 65u)), int((c << (95483521u & 31)))));
      } }
      [branch] if (int(uint(max(int(u), int(2664196653u)))) >= int((i0 * 65535u))) { e7 += ((countbits(e18)) / ((e8 - 3076713869u) | 1)); break; }
      [branch] if (array[e0 & 3] >= (countbits(e5))) { array[(e1 >> (e3 & 31)) & 3] = e0; break; }
    } }
  } else {
    e8 += (uint(int(e17) >> (e19 & 31)) + (e11 / (599411171u | 1)));
  }
  [branch] if ((id & 7) < 1) {
    e1 ^= (int((e7 * e5)) >= int((~e2)) ? (((id ^ e17) & 1) == 0 ? e1 : e12) : max(e2, e7));
  }
  { precise uint t = e9; e12 ^= t; }
  [branch] if ((((uniforms[3].z % (u | 2)) ^ (u ^ v)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u = uniforms[(v / (uniforms[3].z | 1)) & 3].w;
  e14 = uint(int(e4) >> (e6 & 31));
  [forcecase] switch (u & 7) {
  default: {
    [branch] if (int(uint(max(int(v), int(1u)))) < int((v - 65u))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = e15; e15 = e2; e2 = t; }
        { precise uint t = (c >> (array[e0 & 3] & 31)); e3 = t; }
        e3 += (e15 % (1548875507u | 2));
        { precise uint t = ((reversebits(e0)) << (65535u & 31)); e11 = t; }
      } }
    }
    e17 = array[(uniforms[0].z ^ 7u) & 3];
    break;
  }
  case 4:
  case 2: {
    { precise uint t = e3; c ^= t; }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((v << (i0 & 31)) < uniforms[uniforms[0].z & 3].w) {
      array[(e18 / (7u | 1)) & 3] = uint(min(int(v), int(4114571709u)));
      [forcecase] switch ((uniforms[1].z - e5) & 7) {
      case 3: {
        { uint t = e7; e7 = e14; e14 = t; }
        break;
      }
      default: {
        e18 += (array[e6 & 3] << (((id & 7) < 3 ? e1 : e17) & 31));
        break;
      }
      case 6:
      case 0: {
        { precise uint t = array[(((e12 ^ d) & 1) == 0 ? e9 : e13) & 3]; e8 = t; }
        break;
      }
      }
      v = uniforms[v & 3].w;
      [branch] if (int((i0 >> (5u & 31))) >= int((i0 >> (1373145846u & 31)))) {
        [branch] if (uint(int(e13) >> (e14 & 31)) >= (e7 * 450407796u)) { c += ((b * a) * 4211102553u); break; }
      }
    }
  } }
  e6 ^= ((e10 | e17) >> (0u & 31));
  [branch] if (max(v, v) < (uniforms[3].z >> (u & 31))) {
    [branch] if (((uint(abs(int(e10)))) & 3) != (v & 3)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((id & 7) < 2) { e16 += ((firstbithigh(v)) | 1387356959u); continue; }
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 2) { { uint t = e12; e12 = e16; e16 = t; } break; }
        e14 ^= uint(int(e16) >> (array[e1 & 3] & 31));
        e18 += (e9 - 32u);
      } }
      [branch] if (u >= (uniforms[2].z - v)) {
        [branch] if (((array[e1 & 3] ^ (e5 * 2103226286u)) & 1) == 0) { u = min((reversebits(uniforms[1].z)), (int(uniforms[0].z) < int(u) ? uniforms[3].z : u)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e16 = (uint(max(int(e19), int(b))) * 2307071022u);
        e14 ^= uniforms[1].z;
        e17 = (countbits(e12));
      } else {
        { uint t = e14; e14 = e17; e17 = t; }
        array[min(e4, e5) & 3] = e9;
        u ^= u;
        { precise uint t = ((id - 3694999594u) * max(e9, e7)); e12 = t; }
      }
      [branch] if ((uniforms[u & 3].w & 3) != (u & 3)) {
        e6 ^= (v ^ 1820325746u);
      } else {
        b = uint(int(array[e15 & 3]) >> (array[e17 & 3] & 31));
        e17 ^= (c * 1354114195u);
        u = uniforms[2].z;
        e14 += (e12 & (firstbitlow(e18)));
      }
      [branch] if (v < array[e1 & 3]) {
        e3 += array[array[e4 & 3] & 3];
        [branch] if ((d & 3) != (array[c & 3] & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e6 ^= uint(int((uint(abs(int(e0))))) >> (e15 & 31));
        v ^= max((u * v), 3257187186u);
      } else {
        e17 ^= ((e10 + e2) << ((e1 % (e19 | 2)) & 31));
        { precise uint t = e11; e2 ^= t; }
        { precise uint t = (firstbitlow((e11 >> (b & 31)))); e15 += t; }
        { uint t = e19; e19 = e10; e10 = t; }
      }
    }
  } else {
    { precise uint t = ((e19 ^ e8) / ((((e13 ^ e0) & 1) == 0 ? e17 : e7) | 1)); e8 += t; }
    [branch] if (u >= (uniforms[2].z >> (v & 31))) {
      e5 += (e5 < e7 ? uint(int(e6) >> (1705344910u & 31)) : e18);
      [branch] if (int(uint(max(int(uniforms[3].z), int(v)))) < int((v >> (uniforms[0].z & 31)))) {
        e10 += (uint(min(int(u), int(e19))) | e2);
        { precise uint t = e10; a += t; }
        a += (firstbithigh((e2 + e18)));
      } else {
        e6 += uniforms[2].z;
        { uint t = e11; e11 = e14; e14 = t; }
        e10 += (uniforms[2].z % (1451953889u | 2));
      }
      [branch] if (uint(min(int(e2), int(4294967280u))) >= (uniforms[1].z % (e1 | 2))) { e15 += uint(min(int((int(e7) < int(e17) ? e5 : e0)), int((e16 | 3294413548u)))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  { uint t = e14; e14 = e12; e12 = t; }
  e13 += min((e16 * e1), 1305559633u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        [branch] if (((uint(int(e8) >> (2563744533u & 31)) ^ (firstbitlow(e19))) & 1) == 0) { continue; }
        { precise uint t = uint(max(int(e12), int(1848521436u))); e4 ^= t; }
        { uint t = e12; e12 = e13; e13 = t; }
      } }
      e5 ^= (uint(abs(int((countbits(i0))))));
      [branch] if (((array[e17 & 3] ^ e2) & 1) == 0) {
        array[(firstbitlow(e1)) & 3] = e7;
        [branch] if (int((e12 | 2071518090u)) >= int(uint(int(v) >> (a & 31)))) { e14 = (uint(min(int(e1), int(e16))) | (e2 << (a & 31))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        e14 = ((i0 | e5) % (7u | 2));
        e11 = ((e6 + 1645732698u) ^ (e2 < e6 ? i0 : e19));
        [branch] if ((e19 * 1848410811u) >= e9) { continue; }
        { precise uint t = ((int(a) >= int(e15) ? e1 : id) << (id & 31)); e4 += t; }
      }
      [forcecase] switch ((firstbithigh(a)) & 7) {
      case 6: {
        e9 ^= e1;
        break;
      }
      case 5: {
        a ^= (e0 / (2211520980u | 1));
        v ^= ((i1 % (i1 | 2)) << (i0 & 31));
        break;
      }
      case 4:
      default:
      case 3: {
        [branch] if (((uniforms[1].z ^ u) & 3) != (i0 & 3)) { e13 += (reversebits((e13 << (315403483u & 31)))); break; }
        break;
      }
      case 1: {
        e16 += (e19 & uint(min(int(e2), int(a))));
        break;
      }
      }
    } }
  } }
  array[min(e8, e19) & 3] = ((id ^ 1254714478u) - a);
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
