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
  [branch] if (min(e1, 2661584440u) >= min(uniforms[2].z, u)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      e0 += (firstbitlow((reversebits(e8))));
      e17 ^= max((uniforms[1].z + e15), uint(min(int(id), int(642512512u))));
    } }
  }
  [branch] if (((e5 + e4) & 3) != ((e0 >> (6237830u & 31)) & 3)) {
    array[(v % (472261758u | 2)) & 3] = (e13 << (min(e0, uniforms[0].z) & 31));
  } else {
    array[uint(int(e4) >> (3462698668u & 31)) & 3] = min((v | 1u), 4294967295u);
    array[array[e11 & 3] & 3] = uint(max(int((e1 - 3512321104u)), int(min(e17, 1426116108u))));
    e16 += (reversebits(e2));
  }
  [forcecase] switch (v & 7) {
  case 1: {
    array[array[e7 & 3] & 3] = (uniforms[2].z | 5u);
    e7 ^= e12;
    break;
  }
  default: {
    [forcecase] switch ((u + v) & 7) {
    case 3: {
      { uint t = e14; e14 = e16; e16 = t; }
      break;
    }
    case 6: {
      u = min((u % (v | 2)), (((u ^ v) & 1) == 0 ? u : v));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int((e3 >> (2147483648u & 31))) >= int((uniforms[2].z % (e8 | 2)))) { continue; }
        [branch] if (int(uint(int(b) >> (u & 31))) >= int(uint(min(int(a), int(e1))))) { continue; }
        array[uint(int(e17) >> (726322587u & 31)) & 3] = ((e14 << (i0 & 31)) << (2147483648u & 31));
        v ^= uniforms[uint(max(int(i0), int(4294967280u))) & 3].w;
      } }
      break;
    }
    case 7: {
      [forcecase] switch ((e19 >> (b & 31)) & 7) {
      case 2: {
        v = max(min(u, v), 227529896u);
        u += max(v, 327935458u);
        break;
      }
      case 5: {
        e0 ^= ((e4 / (3693386021u | 1)) - 2325546303u);
        b = ((firstbitlow(uniforms[1].z)) & uint(max(int(e3), int(2735890114u))));
        break;
      }
      case 4:
      case 1: {
        v += ((((uniforms[3].z & v) ^ (uniforms[0].z << (2724329571u & 31))) & 1) == 0 ? u : (int(u) >= int(u) ? u : uniforms[0].z));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u ^= ((u + i0) << ((v >> (u & 31)) & 31));
        [branch] if ((uniforms[2].z & 2089181422u) < (v * u)) { array[(e5 >> (e2 & 31)) & 3] = (firstbithigh(min(id, 4215271014u))); break; }
        u = uint(min(int(((v & 3) != (u & 3) ? v : uniforms[3].z)), int(2931273433u)));
      } }
      break;
    }
    case 1: {
      { uint old; InterlockedExchange(slots[id], (e17 | 363821831u), old); b ^= old; }
      array[id & 3] = (uint(max(int(e1), int(e4))) >> ((e19 / (uniforms[1].z | 1)) & 31));
      break;
    }
    default:
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        e2 = ((uniforms[3].z | 4294967280u) % (1335168373u | 2));
        [branch] if ((v & 3) != ((e10 & e7) & 3)) { e6 ^= ((e0 & 643383619u) - 64u); break; }
      } }
      break;
    }
    }
    break;
  }
  case 3: {
    e8 = uint(int(min(e18, 3089215505u)) >> (e19 & 31));
    [branch] if (array[e16 & 3] < (u & uniforms[1].z)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 6: {
    [forcecase] switch (e11 & 7) {
    case 1: {
      e18 += ((firstbitlow(e0)) & (e6 % (4294967295u | 2)));
      break;
    }
    default: {
      { uint old; InterlockedExchange(slots[id], (firstbithigh(v)), old); a ^= old; }
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[min(e3, e4) & 3] = ((e3 & 1199899514u) >> (835460438u & 31));
        e3 += (firstbitlow(id));
        e8 = ((e13 & e7) + 2u);
        e18 ^= (d / (4170935649u | 1));
      } }
      [branch] if ((id & 7) < 1) { v += min(uniforms[v & 3].w, 401271768u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 6: {
      [branch] if (int((u << (v & 31))) < int(uniforms[v & 3].w)) {
        u = (uint(min(int(v), int(1032680412u))) - uniforms[1].z);
        u ^= uniforms[(u << (31u & 31)) & 3].w;
        e1 = uniforms[(c < e4 ? e12 : a) & 3].w;
        array[e14 & 3] = (int((d & e8)) < int((e15 % (4294967280u | 2))) ? (e9 % (e12 | 2)) : uint(min(int(e15), int(v))));
      } else {
        e12 = ((e4 ^ a) - u);
        u = (((u & 3) != (v & 3) ? v : uniforms[1].z) >> (2503434943u & 31));
      }
      break;
    }
    }
    e6 ^= array[(e15 & e13) & 3];
    break;
  }
  case 0: {
    { uint old; InterlockedMax(slots[id], e11, old); a ^= old; }
    e16 += ((e17 < id ? e16 : a) - 1110247297u);
    break;
  }
  }
  [forcecase] switch ((countbits(u)) & 7) {
  case 3: {
    e5 = e5;
    break;
  }
  case 6: {
    e2 ^= (countbits((e3 * e3)));
    v += uniforms[(v ^ u) & 3].w;
    break;
  }
  default: {
    v ^= (v + 3421784152u);
    break;
  }
  case 5: {
    [forcecase] switch ((b | id) & 7) {
    case 1: {
      e1 ^= v;
      v ^= (reversebits((u + v)));
      break;
    }
    case 4: {
      [branch] if ((b / (e1 | 1)) < uniforms[2].z) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u ^= ((u < u ? u : u) % (uniforms[uniforms[2].z & 3].w | 2));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((int(v) >= int(u) ? u : u) & 3) != ((i0 * v) & 3)) { break; }
    } }
    break;
  }
  }
  [forcecase] switch (array[e4 & 3] & 7) {
  case 1: {
    b ^= array[uniforms[e19 & 3].w & 3];
    { uint old; InterlockedExchange(slots[id], array[e18 & 3], old); b ^= old; }
    break;
  }
  case 4:
  default: {
    [branch] if (uint(min(int(e2), int(e1))) >= u) {
      [branch] if ((u & 3) != ((c % (e14 | 2)) & 3)) {
        b = (uint(abs(int((firstbitlow(c))))));
        array[e18 & 3] = ((a / (a | 1)) * 3782297394u);
        e14 = max(e10, ((id & 7) < 4 ? e16 : e10));
      }
    }
    c ^= ((u ^ 0u) * (id ^ 32u));
    break;
  }
  }
  [forcecase] switch ((u - e5) & 7) {
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int(e18) < int((e14 - 111362347u))) {
        e9 = array[uniforms[e0 & 3].w & 3];
        e11 += e5;
        u = uniforms[uint(int(uniforms[2].z) >> (i0 & 31)) & 3].w;
      } else {
        [branch] if ((firstbithigh(e0)) < (v >> (2730849942u & 31))) { e18 ^= (uint(int(i0) >> (e18 & 31)) & uint(min(int(u), int(2537731375u)))); continue; }
      }
      array[(e4 >> (e13 & 31)) & 3] = (int((c - e12)) < int((e2 | e12)) ? e2 : (e5 ^ e19));
      u += min((int(uniforms[1].z) >= int(v) ? v : u), (i0 | 665517173u));
    } }
    break;
  }
  case 7: {
    e1 ^= uniforms[(e13 >> (2796842730u & 31)) & 3].w;
    break;
  }
  default:
  case 6: {
    e15 ^= uint(min(int((-b)), int(3580440126u)));
    break;
  }
  }
  [branch] if ((id & 7) < 3) {
    e2 ^= e19;
    [branch] if ((id & 7) < 1) {
      [forcecase] switch (u & 7) {
      case 1: {
        u += ((uniforms[3].z | v) * (uniforms[0].z | u));
        { uint t = e14; e14 = e5; e5 = t; }
        break;
      }
      case 4:
      case 3: {
        u = uniforms[1].z;
        break;
      }
      case 7: {
        [branch] if ((uniforms[1].z & 3) != ((firstbithigh(v)) & 3)) { { uint old; InterlockedOr(slots[id], uniforms[0].z, old); a ^= old; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        v ^= uniforms[(uniforms[0].z >> (v & 31)) & 3].w;
        e16 += v;
        break;
      }
      }
    } else {
      { uint t = c; c = e18; e18 = t; }
      array[uint(min(int(e15), int(3293753771u))) & 3] = array[(e18 - e5) & 3];
    }
    [branch] if ((id & 7) < 2) {
      [forcecase] switch (v & 7) {
      case 0: {
        e18 ^= b;
        break;
      }
      case 1: {
        { uint t = e3; e3 = e9; e9 = t; }
        break;
      }
      case 4: {
        u ^= ((u - 31u) / (2147483647u | 1));
        e8 = min(b, a);
        break;
      }
      default: {
        v ^= min((uniforms[0].z - v), 3838534194u);
        break;
      }
      case 2:
      case 6: {
        [branch] if (((uint(min(int(v), int(v))) ^ v) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    { uint old; InterlockedXor(slots[id], (b % (495950495u | 2)), old); a ^= old; }
  }
  v ^= (uint(min(int(u), int(uniforms[3].z))) ^ uint(max(int(v), int(uniforms[2].z))));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    e10 ^= (uint(max(int(e5), int(e8))) | 2677611942u);
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      u ^= (uint(int(i0) >> (i0 & 31)) + (((u ^ i1) & 1) == 0 ? i1 : i1));
      [branch] if ((a / (e10 | 1)) < (e16 ^ i0)) { b ^= uint(min(int(uniforms[e14 & 3].w), int(min(e9, 16777215u)))); break; }
      c ^= (e10 << ((reversebits(e9)) & 31));
      [branch] if (b >= e10) { continue; }
    } }
    [forcecase] switch ((c % (id | 2)) & 7) {
    case 7:
    default:
    case 5: {
      [branch] if (array[d & 3] < (e9 ^ c)) {
        e14 ^= uint(max(int((e10 ^ d)), int(uint(min(int(e15), int(e8))))));
      } else {
        [branch] if (((i0 ^ uniforms[2].z) & 3) != (uniforms[uniforms[2].z & 3].w & 3)) { array[(e5 - 3797560238u) & 3] = array[((id & 7) < 5 ? e13 : c) & 3]; break; }
        [branch] if ((id & 7) < 6) { break; }
      }
      break;
    }
    case 1:
    case 2: {
      [branch] if (e18 >= (e10 - v)) {
        array[uint(max(int(e3), int(1258153265u))) & 3] = (uint(max(int(e10), int(e14))) << (e14 & 31));
        [branch] if (int((v / (uniforms[1].z | 1))) >= int((i0 - i0))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((i0 + i0)) < int((u & i0))) { u ^= (uniforms[2].z | 64u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e16 += e12;
      } else {
        e12 += (uint(int(i0) >> (e16 & 31)) & (u ^ 2972346565u));
        v += ((v >> (2012497383u & 31)) + (u >= v ? uniforms[1].z : i0));
      }
      break;
    }
    }
    [forcecase] switch ((uint(abs(int(a)))) & 7) {
    case 2: {
      [branch] if (int(v) >= int((((uniforms[0].z ^ i0) & 1) == 0 ? u : i0))) { break; }
      array[(u / (uniforms[1].z | 1)) & 3] = uint(min(int((firstbithigh(uniforms[2].z))), int((e2 / (102971285u | 1)))));
      break;
    }
    default: {
      [branch] if (int((e8 & e16)) < int((e10 / (e10 | 1)))) { e17 = (((e8 & 3) != (e3 & 3) ? i0 : uniforms[2].z) + (d << (e13 & 31))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 5:
    case 0: {
      [branch] if ((id & 7) < 1) {
        e19 += (((c & 3) != (e18 & 3) ? e16 : e6) / (2u | 1));
        array[uint(min(int(e3), int(1776000470u))) & 3] = uint(min(int(max(e14, 1439763166u)), int(array[e15 & 3])));
        e8 = uint(min(int((e1 >> (e7 & 31))), int(528631756u)));
      } else {
        u ^= uint(min(int(uniforms[0].z), int((uniforms[0].z < u ? uniforms[0].z : i0))));
        { uint old; InterlockedMin(slots[id], e15, old); a ^= old; }
      }
      u ^= i0;
      break;
    }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (uint(min(int(e15), int(e10))) >= uint(int(e11) >> (2147483647u & 31))) { continue; }
    [branch] if ((firstbithigh(id)) >= (e13 & 1u)) { continue; }
    [forcecase] switch (e13 & 7) {
    case 4: {
      [branch] if ((uint(int(b) >> (64u & 31)) & 3) != (min(e2, 87528390u) & 3)) { u = (uint(min(int(v), int(v))) * v); break; }
      [branch] if ((u | u) >= uniforms[1].z) {
        e14 ^= e1;
        e2 = ((e17 * e9) >> (0u & 31));
        e14 ^= (e16 % (3503098416u | 2));
        e19 += e15;
      } else {
        e11 ^= (uniforms[3].z * 4120209337u);
        [branch] if (int(uint(min(int(uniforms[1].z), int(16777215u)))) < int((-v))) { array[e16 & 3] = ((uniforms[id & 3].w & 3) != (array[e12 & 3] & 3) ? max(e1, 2903519590u) : uint(int(v) >> (5u & 31))); break; }
      }
      break;
    }
    default: {
      [branch] if ((id & 7) < 4) { u ^= (uint(min(int(v), int(4294967280u))) << (733767735u & 31)); break; }
      break;
    }
    case 0: {
      [branch] if (int((e10 | e2)) >= int(array[e9 & 3])) { v ^= (-i0); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 1: {
      a = uint(max(int(uniforms[e14 & 3].w), int(e9)));
      e4 ^= e13;
      break;
    }
    case 2: {
      [branch] if ((((int(e9) >= int(e7) ? c : e3) ^ e6) & 1) == 0) {
        e4 = array[e15 & 3];
        e16 ^= ((e7 - e16) ^ (e17 / (4294967295u | 1)));
        [branch] if ((-i0) >= (i0 * 2u)) { array[e9 & 3] = (firstbithigh((i0 % (3034055601u | 2)))); break; }
      } else {
        e3 += (max(d, e0) | 641u);
        [branch] if (int(uint(int(e12) >> (e3 & 31))) < int((b >> (u & 31)))) { break; }
      }
      break;
    }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    e13 += max(array[id & 3], (id ^ id));
    [branch] if (int((id >> (e2 & 31))) >= int((b >> (e0 & 31)))) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        e6 += ((firstbitlow(e10)) + (~v));
        u = uniforms[min(i1, uniforms[0].z) & 3].w;
        d = (reversebits((e7 / (3965234912u | 1))));
      } }
      e11 ^= uint(min(int(max(uniforms[2].z, e17)), int((e15 >= e11 ? e18 : e5))));
      e12 ^= e3;
    }
    a = (~(((a ^ e18) & 1) == 0 ? e0 : e11));
  } }
  { uint old; InterlockedAnd(slots[id], (e4 >> (3222999724u & 31)), old); a ^= old; }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 14) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedOr(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[27], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 37) % 42];
  result[id] = r;
}
