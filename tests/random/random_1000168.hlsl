cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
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
  [branch] if (((e15 * 2500261521u) & 3) != ((~c) & 3)) {
    array[(e0 * e13) & 3] = (reversebits((e13 & u)));
  }
  e10 = e15;
  [branch] if ((((id % (e17 | 2)) ^ (e5 + e4)) & 1) == 0) {
    [branch] if (int(d) < int(uint(int(e13) >> (u & 31)))) { u ^= (uint(int(uniforms[2].z) >> (895172684u & 31)) / (3900528442u | 1)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((uint(int(e4) >> (3462698668u & 31)) & 3) != (min(e3, 0u) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[max(e13, 65u) & 3] = ((int(e4) >= int(b) ? e7 : e19) ^ array[e8 & 3]);
    v += (reversebits((((u ^ u) & 1) == 0 ? v : uniforms[2].z)));
  } else {
    e9 += (uniforms[2].z | 5u);
    e7 ^= e12;
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      e2 ^= ((id + u) < (e12 * 4294967295u) ? max(v, 3416415547u) : uint(max(int(id), int(e3))));
      { uint old; InterlockedAnd(slots[id], array[e11 & 3], old); a ^= old; }
      e9 ^= (int((e5 * e13)) >= int((e3 ^ 2355579559u)) ? e7 : (e6 >> (u & 31)));
      [branch] if ((id & 7) < 2) { { uint t = e5; e5 = e19; e19 = t; } break; }
    } }
  }
  [branch] if (int(uint(int(e17) >> (726322587u & 31))) < int((e17 << (2469459747u & 31)))) {
    e14 ^= (e12 ^ 2079484646u);
    [branch] if (int(((id & 7) < 1 ? b : e11)) < int(uint(max(int(uniforms[1].z), int(e1))))) {
      [branch] if ((uint(max(int(uniforms[2].z), int(u))) & 3) != ((uniforms[2].z | v) & 3)) {
        e11 += e13;
        u ^= (int((uniforms[2].z - 745556185u)) < int(u) ? (v / (65u | 1)) : (u % (u | 2)));
        [branch] if (min(e6, e10) >= e16) { array[(reversebits(e4)) & 3] = (~(e13 << (255u & 31))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e0 += ((e12 << (2240502982u & 31)) >> (uint(int(c) >> (uniforms[1].z & 31)) & 31));
      } else {
        { uint old; InterlockedExchange(slots[id], (d + uniforms[3].z), old); d ^= old; }
        e11 ^= uint(max(int(uniforms[e2 & 3].w), int(4294967295u)));
      }
      e18 ^= ((e10 % (e11 | 2)) >> ((uniforms[2].z >> (4294967295u & 31)) & 31));
      [branch] if (uniforms[uniforms[2].z & 3].w < uniforms[2].z) {
        e13 = ((b + 4294967280u) + 3803537972u);
        v = ((firstbitlow(uniforms[1].z)) << (2779984691u & 31));
        e13 = (e19 % (3754044336u | 2));
        u += v;
      } else {
        e19 = uint(int(array[e17 & 3]) >> (4294967280u & 31));
        e2 ^= (-(a % (e14 | 2)));
        [branch] if (int((u & uniforms[0].z)) < int(u)) { u += uint(int((int(u) >= int(uniforms[2].z) ? uniforms[0].z : u)) >> (643383619u & 31)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v ^= v;
        e4 ^= e18;
        d += (u + array[e16 & 3]);
      } }
    }
    [forcecase] switch ((v + 2147483647u) & 7) {
    case 4:
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = e16; e16 = e11; e11 = t; }
        b ^= (int((e5 & e6)) >= int(e8) ? uniforms[e18 & 3].w : (uniforms[0].z & e16));
      } }
      [branch] if (int(uint(max(int(e19), int(a)))) >= int((e16 % (3550906648u | 2)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  }
  e15 ^= uniforms[0].z;
  v += (uint(max(int(v), int(uniforms[3].z))) & 4152256472u);
  u += uint(max(int(uniforms[u & 3].w), int(82403456u)));
  [branch] if (int(uint(int(u) >> (uniforms[2].z & 31))) < int((uniforms[2].z - uniforms[0].z))) {
    [forcecase] switch ((e7 | 16u) & 7) {
    case 2: {
      array[e10 & 3] = e3;
      break;
    }
    case 7: {
      [forcecase] switch ((v % (286884635u | 2)) & 7) {
      case 2: {
        e18 = uint(min(int(e19), int(591994265u)));
        { uint old; InterlockedAdd(slots[id], e12, old); c ^= old; }
        break;
      }
      default: {
        u = u;
        break;
      }
      case 7: {
        e4 += e19;
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        array[e14 & 3] = (int((d & e8)) < int((e15 % (4294967280u | 2))) ? (e9 % (e12 | 2)) : uint(min(int(e15), int(uniforms[2].z))));
      } }
      break;
    }
    default: {
      v ^= v;
      break;
    }
    }
    [branch] if ((firstbitlow(u)) >= (e11 << (16u & 31))) { e2 ^= u; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u = (min(u, 2147483648u) & 3u);
    e12 += max(min(id, e16), 2052798372u);
  } else {
    array[(e19 / (4294967295u | 1)) & 3] = ((e8 / (31u | 1)) | 926218625u);
    [branch] if ((c / (4005504667u | 1)) >= e13) {
      e0 += uint(min(int((firstbitlow(e11))), int(uint(max(int(e17), int(u))))));
      v += uniforms[(v ^ u) & 3].w;
      e0 = (firstbithigh((((v ^ e17) & 1) == 0 ? uniforms[3].z : e11)));
    } else {
      [branch] if (int((d & 130168328u)) < int(e15)) { { uint old; InterlockedAnd(slots[id], (~u), old); c ^= old; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u ^= ((~u) / (max(u, 255u) | 1));
      [branch] if ((id & 7) < 5) {
        e10 = e2;
        e9 = array[(e15 | e19) & 3];
      } else {
        e16 = e16;
        e18 += ((c * id) * e19);
        [branch] if (((id & 7) < 1 ? e15 : uniforms[0].z) >= (uniforms[2].z / (e12 | 1))) { u += min((u >= v ? v : u), (v * u)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if (int((firstbithigh(e7))) >= int(e3)) {
        a ^= min(max(u, e9), (e14 - 4072095336u));
      } else {
        v ^= v;
        e16 = e18;
      }
    }
  }
  v ^= (uniforms[v & 3].w + 2375041082u);
  c = uint(int((e18 << (0u & 31))) >> (2147483647u & 31));
  e10 ^= max((a * a), (firstbithigh(e14)));
  e16 ^= max((uint(abs(int(uniforms[0].z)))), e5);
  [branch] if ((u & 3) != ((u | 4294967280u) & 3)) {
    [branch] if (int((e18 * u)) >= int((e14 << (1702977980u & 31)))) {
      v = ((u / (v | 1)) * (v ^ 4294967280u));
      [branch] if (int((u * u)) >= int(uint(min(int(u), int(uniforms[1].z))))) {
        v = (uint(max(int(u), int(u))) / ((firstbithigh(uniforms[1].z)) | 1));
      } else {
        array[(e11 & e14) & 3] = ((e13 | 3645476397u) - 3481556037u);
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[uint(int(e5) >> (818147459u & 31)) & 3] = ((e1 >= e0 ? e11 : e18) & min(uniforms[1].z, 4294967280u));
        { uint t = e11; e11 = e9; e9 = t; }
      } }
      e8 = e5;
    } else {
      [branch] if (int(u) < int((v ^ uniforms[2].z))) {
        array[min(e4, e15) & 3] = (uint(min(int(v), int(e10))) % ((e8 >= u ? uniforms[0].z : c) | 2));
        v ^= u;
      } else {
        e6 ^= (-(firstbithigh(e14)));
        v += (uniforms[0].z | (countbits(u)));
      }
      [branch] if (int(e1) < int((e12 - e19))) {
        [branch] if ((uniforms[1].z & 3) != ((firstbithigh(v)) & 3)) { { uint old; InterlockedOr(slots[id], uniforms[0].z, old); a ^= old; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e5 ^= ((e19 / (4002211660u | 1)) | 857716472u);
      } else {
        array[uniforms[e1 & 3].w & 3] = (-c);
        e3 = (firstbitlow(uint(max(int(d), int(e18)))));
        e5 ^= max(e10, (e9 * 1354745891u));
        [branch] if ((int(e17) >= int(e6) ? e12 : c) >= uint(max(int(e13), int(a)))) { e6 += (uint(max(int(e2), int(1u))) + 591860458u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      array[a & 3] = min(e15, 16777215u);
    }
    d ^= (uint(min(int(e3), int(378298006u))) - e0);
    [forcecase] switch (uniforms[1].z & 7) {
    case 5: {
      u += u;
      break;
    }
    default:
    case 3: {
      v = (firstbitlow(((u & 3) != (u & 3) ? uniforms[3].z : v)));
      break;
    }
    }
    [forcecase] switch ((reversebits(e18)) & 7) {
    case 6: {
      e15 += ((~e11) / (1677127879u | 1));
      u += ((((v * v) ^ (u | u)) & 1) == 0 ? (uniforms[2].z >> (1237369275u & 31)) : (firstbitlow(u)));
      break;
    }
    case 4:
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = e9; e9 = e1; e1 = t; }
        e7 = ((c / (255u | 1)) ^ (c < e10 ? e12 : e16));
      } }
      break;
    }
    default: {
      [forcecase] switch ((e1 ^ e14) & 7) {
      case 0:
      case 4: {
        array[array[e11 & 3] & 3] = (-max(e16, a));
        break;
      }
      default: {
        { uint t = e9; e9 = e7; e7 = t; }
        break;
      }
      case 7: {
        e10 += ((e18 << (3294237998u & 31)) - (e10 ^ d));
        e3 ^= (e19 | 209372641u);
        break;
      }
      }
      break;
    }
    case 7: {
      [branch] if (((uniforms[2].z ^ uniforms[0].z) & 3) != ((countbits(uniforms[2].z)) & 3)) { c += uint(max(int((countbits(e0))), int(uint(int(e13) >> (c & 31))))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (e15 & 7) {
      case 2: {
        { uint t = e13; e13 = e9; e9 = t; }
        v += ((u - 65535u) >> (uniforms[3].z & 31));
        break;
      }
      case 4: {
        e9 += ((e14 >> (4294967295u & 31)) & (firstbithigh(id)));
        break;
      }
      case 5: {
        v ^= v;
        a += ((v % (4294967280u | 2)) + array[e5 & 3]);
        break;
      }
      case 3:
      case 0: {
        array[e5 & 3] = e9;
        d = ((e17 - uniforms[1].z) + (e12 << (e13 & 31)));
        break;
      }
      }
      break;
    }
    }
  } else {
    e3 += (e0 + 641u);
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((id & 7) < 2) { e11 += (uniforms[i1 & 3].w / ((e10 * 3484693620u) | 1)); continue; }
      } }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u += (uniforms[u & 3].w ^ 16u);
        u = uint(min(int((i1 * v)), int(2147483648u)));
      } }
      array[(e16 - 924608346u) & 3] = e14;
    } }
    [branch] if (int(max(a, 645003054u)) < int(e1)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int((a + 2897370675u)) < int((e7 & e13))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e16 = (countbits((((e2 ^ e13) & 1) == 0 ? e11 : e10)));
        array[(e12 ^ 3u) & 3] = (firstbitlow(array[e16 & 3]));
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        e10 = e15;
        v = uint(max(int((uniforms[3].z % (2772616569u | 2))), int((i0 | 3371883504u))));
        v = ((u << (uniforms[1].z & 31)) % (uint(min(int(i0), int(i0))) | 2));
        [branch] if (((id - e9) & 3) != (id & 3)) { break; }
      } }
      { uint t = e1; e1 = e17; e17 = t; }
      [branch] if ((e18 & 3) != (e8 & 3)) {
        [branch] if (int((e15 | c)) >= int(max(v, 0u))) { v ^= (uint(min(int(u), int(v))) / (65u | 1)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(e10 % (e0 | 2)) & 3] = uint(min(int((e6 % (e12 | 2))), int(e11)));
        u ^= ((u >= v ? v : v) + 32u);
        u += uniforms[1].z;
      } else {
        [branch] if (int((e5 ^ e15)) < int(max(e12, e7))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e13 = (e14 << ((e2 - 87528390u) & 31));
      }
    } else {
      { uint old; InterlockedMin(slots[id], uint(int(c) >> (2u & 31)), old); c ^= old; }
      [branch] if ((((e11 | 822487758u) ^ e18) & 1) == 0) {
        { uint t = e6; e6 = a; a = t; }
        c += e18;
        u += max((u / (1207278164u | 1)), uint(int(u) >> (uniforms[3].z & 31)));
        e0 ^= e15;
      } else {
        b ^= (firstbithigh(((v & 3) != (e3 & 3) ? e3 : e1)));
        c ^= ((e6 & 2147483647u) - (v / (c | 1)));
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 4) { u ^= (uint(min(int(v), int(4294967280u))) << (733767735u & 31)); continue; }
      } }
    }
    [branch] if ((countbits(e12)) < (-e18)) {
      [branch] if (int((e10 | e2)) >= int(array[e9 & 3])) {
        e4 += (id ^ uniforms[e14 & 3].w);
      } else {
        v ^= uniforms[1].z;
        u ^= (int(uint(min(int(v), int(v)))) >= int(uniforms[3].z) ? (u >> (uniforms[2].z & 31)) : (u ^ 0u));
      }
      [forcecase] switch (uint(max(int(uniforms[0].z), int(uniforms[2].z))) & 7) {
      case 5: {
        array[(e9 + 65535u) & 3] = (e4 / ((countbits(e2)) | 1));
        break;
      }
      default:
      case 1:
      case 0: {
        e1 ^= (e18 | (e3 * id));
        e9 += u;
        break;
      }
      case 4: {
        a += uint(int((firstbitlow(e16))) >> ((e13 / (1121845384u | 1)) & 31));
        array[a & 3] = array[e4 & 3];
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        e18 = array[e13 & 3];
        [branch] if ((id & 7) < 3) { break; }
        e10 += uint(max(int((e10 >> (b & 31))), int((id ^ 65u))));
      } }
    } else {
      [forcecase] switch (u & 7) {
      case 0:
      case 1: {
        u = uniforms[min(v, uniforms[0].z) & 3].w;
        break;
      }
      case 5: {
        v ^= uint(int((firstbitlow(uniforms[0].z))) >> (uniforms[v & 3].w & 31));
        break;
      }
      default: {
        v += v;
        e11 += ((e5 ^ e12) >> ((v & a) & 31));
        break;
      }
      case 4:
      case 6: {
        u += v;
        break;
      }
      }
      u ^= ((v | 3u) < (v >> (3222999724u & 31)) ? (v - uniforms[2].z) : (v >= u ? u : v));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        e9 = ((-b) % (4294967280u | 2));
        b ^= e2;
        c ^= ((id & 7) < 1 ? uint(int(e10) >> (1533553713u & 31)) : (e15 << (e15 & 31)));
        a = (e17 ^ (e18 & 3956807218u));
      } }
      e10 += e9;
    }
  }
  { uint old; InterlockedExchange(slots[id], (countbits(e11)), old); c ^= old; }
  e16 ^= (max(d, 2323604438u) & 3512741712u);
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 4) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMin(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[34], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 2) % 42];
  result[id] = r;
}
