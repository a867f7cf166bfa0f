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
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    v = ((i0 & 2147483648u) >> ((reversebits(uniforms[2].z)) & 31));
    [branch] if (((e6 / (e15 | 1)) & 3) != ((e2 << (a & 31)) & 3)) {
      { precise uint t = uint(min(int((u & 686184430u)), int(2494140864u))); e13 += t; }
      e4 += ((u >= e19 ? e0 : a) | (firstbithigh(e16)));
      c += uint(int((firstbithigh(e4))) >> (32u & 31));
    } else {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((max(id, e12) & 3) != ((firstbithigh(e12)) & 3)) { { uint t = e2; e2 = e13; e13 = t; } continue; }
      } }
      array[(-e9) & 3] = ((e2 * e1) / (181334407u | 1));
      [branch] if (int(e4) < int((e0 / (e17 | 1)))) {
        u += ((uniforms[1].z ^ 2u) * (uniforms[1].z / (uniforms[0].z | 1)));
        e1 ^= ((e15 & 2795998755u) >> ((e2 | e2) & 31));
        [branch] if ((~u) < uint(max(int(uniforms[1].z), int(4109525177u)))) { break; }
        [branch] if (((uniforms[2].z + uniforms[1].z) & 3) != ((v + u) & 3)) { break; }
      } else {
        { precise uint t = uint(max(int((e9 / (e7 | 1))), int(770360762u))); e13 += t; }
        [branch] if ((id & 7) < 3) { { precise uint t = uint(min(int((e7 % (e13 | 2))), int(198293769u))); e5 = t; } continue; }
        [branch] if (uniforms[i0 & 3].w >= uniforms[3].z) { continue; }
      }
      [branch] if ((v >> (1001551166u & 31)) >= (v >> (i0 & 31))) { { precise uint t = e6; e1 = t; } continue; }
    }
    e6 = ((e14 & 3) != ((int(e7) >= int(e3) ? a : u) & 3) ? b : (e6 + e7));
  } }
  [branch] if ((e16 % (e6 | 2)) >= e19) {
    [forcecase] switch ((u >> (d & 31)) & 7) {
    default: {
      d ^= array[array[e14 & 3] & 3];
      [branch] if ((((u | 4063381453u) ^ uint(int(uniforms[1].z) >> (3422308331u & 31))) & 1) == 0) {
        { uint t = e3; e3 = e6; e6 = t; }
        e13 += (-min(e4, e19));
        b = e14;
        array[(e17 >> (2041610863u & 31)) & 3] = (~uint(min(int(e13), int(e3))));
      } else {
        e8 += e1;
        { uint t = e17; e17 = c; c = t; }
      }
      break;
    }
    case 5: {
      e4 ^= (b * (u >> (e16 & 31)));
      array[(e15 | 2367012582u) & 3] = e0;
      break;
    }
    case 4: {
      [forcecase] switch ((u >> (v & 31)) & 7) {
      case 3: {
        array[(e7 ^ v) & 3] = e7;
        e2 += e11;
        break;
      }
      case 1: {
        { precise uint t = e4; e5 += t; }
        break;
      }
      case 5: {
        e18 = uniforms[(e3 / (2460634314u | 1)) & 3].w;
        e2 = array[min(u, e1) & 3];
        break;
      }
      }
      [branch] if ((id & 7) < 3) {
        e9 ^= (min(e19, e19) | 136550525u);
      }
      break;
    }
    }
    [forcecase] switch (uint(int(u) >> (u & 31)) & 7) {
    case 3: {
      e13 ^= ((((e10 ^ e8) & 1) == 0 ? e14 : a) % (54058908u | 2));
      break;
    }
    case 4: {
      [branch] if ((uint(int(e12) >> (e16 & 31)) & 3) != ((uniforms[0].z ^ 2362913561u) & 3)) {
        { uint old; InterlockedAnd(slots[id], max(e9, 16u), old); a ^= old; }
        e0 = ((((e7 + c) ^ (countbits(e11))) & 1) == 0 ? e18 : (e1 >= id ? uniforms[0].z : b));
        { precise uint t = e14; e17 = t; }
        e16 ^= (u ^ 32u);
      }
      e0 ^= ((e3 >> (e19 & 31)) - 641u);
      break;
    }
    case 1:
    case 6:
    case 2: {
      array[(reversebits(e17)) & 3] = e12;
      break;
    }
    default: {
      { precise uint t = v; e0 += t; }
      d += ((e0 < e11 ? e0 : e16) >= (e0 >> (2147483648u & 31)) ? e10 : (firstbithigh(e0)));
      break;
    }
    }
  }
  { uint t = e3; e3 = e14; e14 = t; }
  [forcecase] switch ((v - e0) & 7) {
  case 7: {
    b += ((id & 7) < 2 ? (d < e2 ? e15 : e2) : (e15 / (e2 | 1)));
    break;
  }
  case 0: {
    [branch] if (int(v) >= int((v % (2536845951u | 2)))) {
      [branch] if (int((e4 + e0)) < int((id + e12))) {
        array[(e0 + e6) & 3] = (~(e19 >> (65535u & 31)));
        e4 ^= d;
      }
    }
    [forcecase] switch ((e7 & 65535u) & 7) {
    default: {
      [branch] if ((e4 & 3) != (uint(min(int(a), int(e17))) & 3)) {
        c = (min(e3, id) | (countbits(e1)));
        array[((e15 & 3) != (b & 3) ? v : c) & 3] = (uint(int(e13) >> (e17 & 31)) << (3309341446u & 31));
        array[(~uniforms[1].z) & 3] = (array[e7 & 3] | (e1 | 1255635287u));
      }
      { precise uint t = e13; e8 = t; }
      break;
    }
    case 3: {
      { uint t = e10; e10 = e15; e15 = t; }
      break;
    }
    case 0: {
      [branch] if (int(min(u, u)) < int((v * 3663436372u))) {
        e14 += array[uint(int(e10) >> (2196318452u & 31)) & 3];
        [branch] if (((e0 & 3) != (e9 & 3) ? e8 : e9) < (e0 ^ e0)) { discard; }
      }
      [branch] if (int((uniforms[1].z << (v & 31))) < int((uniforms[3].z - 1758846370u))) {
        { uint t = e10; e10 = e2; e2 = t; }
        c += min(min(uniforms[3].z, uniforms[0].z), 1075134742u);
        c += (uniforms[e3 & 3].w << (1300191848u & 31));
      } else {
        e4 ^= (uint(max(int(e6), int(e16))) % (min(e13, e16) | 2));
      }
      break;
    }
    }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { precise uint t = array[(e3 << (e6 & 31)) & 3]; e4 += t; }
    } }
    a += uint(min(int(((id & 7) < 2 ? e8 : v)), int((v % (e7 | 2)))));
    break;
  }
  }
  u = ((v + 1u) >> (3032985080u & 31));
  e2 ^= e18;
  [branch] if (((e17 < uniforms[0].z ? e5 : e16) & 3) != ((e15 - 1939621705u) & 3)) {
    { uint t = e1; e1 = e5; e5 = t; }
    e11 ^= e16;
    array[(e0 | e12) & 3] = uint(max(int(e13), int((uniforms[0].z | e3))));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (array[id & 3] >= ((e16 & 3) != (e6 & 3) ? e9 : e17)) { u ^= uint(int((i1 < i1 ? i0 : u)) >> ((u / (3795417282u | 1)) & 31)); break; }
        { precise uint t = uint(min(int(uint(max(int(a), int(e18)))), int((e15 | e11)))); e19 = t; }
        e1 = array[max(e8, e11) & 3];
      } }
    } }
  } else {
    [branch] if (((u ^ (~e11)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(max(u, 2882716692u)) < int((v ^ 2377476148u))) {
      u = uint(int(uniforms[u & 3].w) >> (u & 31));
      [branch] if ((((~e3) ^ uint(min(int(e5), int(1323529427u)))) & 1) == 0) {
        e3 = (uint(max(int(e10), int(e5))) | 2147483648u);
        e15 ^= uint(max(int((e1 >> (2149127005u & 31))), int(uint(min(int(uniforms[2].z), int(d))))));
        array[uint(max(int(d), int(e16))) & 3] = (min(e16, 7u) < (e7 < e8 ? e18 : c) ? (e15 << (e14 & 31)) : e2);
        e10 += (uniforms[e4 & 3].w % ((int(e0) < int(e8) ? e5 : e5) | 2));
      } else {
        [branch] if ((uint(int(e14) >> (2097004900u & 31)) & 3) != (array[u & 3] & 3)) { e13 = e8; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (e1 / (e13 | 1)); e3 ^= t; }
      }
      e11 += (max(e6, v) - max(e0, 2392186215u));
    } else {
      [forcecase] switch (u & 7) {
      default: {
        array[(v & e16) & 3] = max(a, 641u);
        break;
      }
      case 5: {
        e12 ^= max((firstbitlow(uniforms[1].z)), 65535u);
        a ^= uint(int((e2 >> (956240721u & 31))) >> (25455446u & 31));
        break;
      }
      case 0: {
        { uint old; InterlockedOr(slots[id], (e16 + e6), old); b ^= old; }
        [branch] if ((id & 7) < 5) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        e1 ^= b;
        break;
      }
      }
      [branch] if ((e9 >> (3921943629u & 31)) >= uint(max(int(e17), int(d)))) {
        e10 = (e2 + 2147483648u);
        e6 ^= (uint(int(e10) >> (e4 & 31)) + (e18 & u));
      }
    }
    [branch] if ((((e7 - e5) ^ (e6 ^ e14)) & 1) == 0) { e8 ^= ((e1 & e12) < e3 ? (a ^ e6) : uint(int(e12) >> (e14 & 31))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((e18 | e1) & 7) {
    case 7: {
      [branch] if (e6 >= id) { discard; }
      e13 = e2;
      break;
    }
    case 3: {
      e17 = uint(int(max(e15, u)) >> ((e1 - 31u) & 31));
      break;
    }
    case 2: {
      e1 ^= (id >= (countbits(e13)) ? (e14 >= id ? u : c) : (u | u));
      break;
    }
    default: {
      e2 = ((a + c) - (e14 / (e11 | 1)));
      c ^= array[max(e4, e2) & 3];
      break;
    }
    case 1: {
      e14 ^= min((e3 >> (947563406u & 31)), 1581873137u);
      break;
    }
    }
  }
  a += uint(int((e18 << (e3 & 31))) >> (((e2 & 3) != (e16 & 3) ? e14 : e12) & 31));
  { uint t = e8; e8 = e9; e9 = t; }
  [branch] if (min(e18, e0) < (e18 << (e9 & 31))) { e3 += (uint(abs(int((int(e18) >= int(e7) ? d : e3))))); discard; }
  a += e6;
  [branch] if ((e9 & 3) != ((e18 + e3) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(uint(max(int(e16), int(e6)))) >= int(array[e17 & 3])) {
      [branch] if (((e6 < i0 ? c : d) & 3) != (uint(max(int(e10), int(e6))) & 3)) { continue; }
    } else {
      [branch] if (int(e4) >= int((reversebits(b)))) { break; }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        e12 = uint(max(int((e10 >> (e17 & 31))), int(3328827784u)));
        e15 = (b % (4294967295u | 2));
      } }
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((u / (u | 1))) < int(i0)) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        e15 += array[(e19 >> (e7 & 31)) & 3];
      } }
      [branch] if (int((a << (e8 & 31))) >= int((~id))) { break; }
    } else {
      { precise uint t = max((int(e2) >= int(uniforms[2].z) ? uniforms[1].z : e12), 1869135872u); e17 += t; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        e12 ^= ((id & 7) < 2 ? (uint(abs(int(i0)))) : d);
        { precise uint t = array[(~e16) & 3]; e19 += t; }
      } }
    }
    [branch] if ((id & 7) < 3) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    e16 += (uint(int(e4) >> (e10 & 31)) * e1);
    [branch] if (((i0 | 2032068922u) & 3) != (uint(min(int(v), int(uniforms[3].z))) & 3)) { e13 = (-(countbits(e9))); continue; }
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
