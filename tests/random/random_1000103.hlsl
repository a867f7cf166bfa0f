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
  [forcecase] switch ((e11 >> (e4 & 31)) & 7) {
  default: {
    e10 += (uint(abs(int((d >> (e12 & 31))))));
    break;
  }
  case 7: {
    u ^= min(((v & 3) != (uniforms[2].z & 3) ? u : u), uint(min(int(v), int(2138681221u))));
    break;
  }
  case 4: {
    u ^= ((uniforms[3].z - 2147483648u) - 65535u);
    u += uniforms[(uniforms[2].z << (uniforms[1].z & 31)) & 3].w;
    break;
  }
  case 0: {
    c = e0;
    break;
  }
  case 1: {
    e13 = e15;
    break;
  }
  }
  [branch] if ((e9 & 3) != (array[e2 & 3] & 3)) {
    u ^= v;
    u += max((u - uniforms[0].z), 2762181025u);
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int((uniforms[3].z * v)) >= int((-u))) { break; }
      [branch] if ((i0 & 3) != ((u | u) & 3)) {
        e4 = ((((((e6 ^ i0) & 1) == 0 ? e19 : e19) ^ uniforms[u & 3].w) & 1) == 0 ? (e3 + 2709838529u) : (int(e15) >= int(e1) ? e4 : i0));
        [branch] if (int((uniforms[1].z / (uniforms[2].z | 1))) >= int((int(e11) < int(c) ? e16 : e13))) { e11 = e4; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e17 ^= (uint(max(int(e2), int(e18))) & (e14 & e12));
        e14 += e7;
      } else {
        v ^= (firstbitlow(u));
      }
    } }
  } else {
    [branch] if ((id & 7) < 6) {
      v ^= u;
      [branch] if ((id & 7) < 6) { array[min(c, e6) & 3] = ((e18 - c) << (648329579u & 31)); discard; }
      [branch] if (e10 < (v << (460920454u & 31))) { discard; }
      e5 ^= (e14 ^ 2442836821u);
    } else {
      b ^= max((c / (e16 | 1)), (e7 & d));
    }
    e0 ^= (firstbithigh((e18 ^ 2521189851u)));
    [branch] if ((((e12 & id) ^ uint(max(int(v), int(1709840345u)))) & 1) == 0) {
      d ^= ((uint(abs(int(e11)))) << (u & 31));
      u = u;
      u ^= (uint(abs(int(u))));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int((firstbitlow(e17))) < int((u >> (b & 31)))) { continue; }
        v += (uint(min(int(u), int(uniforms[2].z))) >> (uniforms[u & 3].w & 31));
        u ^= (uniforms[v & 3].w * v);
      } }
    } else {
      [branch] if ((((e7 | 65535u) ^ e15) & 1) == 0) {
        e8 ^= uint(int((e7 + e15)) >> (c & 31));
        e0 ^= (firstbitlow(u));
      }
      array[uint(int(e7) >> (5u & 31)) & 3] = (uint(abs(int((firstbithigh(e14))))));
    }
  }
  b = ((e19 << (e9 & 31)) & 255u);
  e8 = (b | (e13 >= e7 ? u : u));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      v ^= uint(max(int((int(i1) < int(v) ? v : u)), int(((u & 3) != (i0 & 3) ? uniforms[3].z : v))));
    } }
  } }
  e3 += min((((e8 ^ e17) & 1) == 0 ? e0 : e8), (int(e5) >= int(e16) ? d : e3));
  [branch] if (int((e14 | e2)) >= int((id % (e18 | 2)))) {
    v = (min(uniforms[2].z, 1u) / (641u | 1));
  } else {
    v += uniforms[1].z;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        e5 = (uint(abs(int(uint(int(uniforms[2].z) >> (e10 & 31))))));
        array[(e13 + e4) & 3] = min(uint(max(int(b), int(65535u))), min(a, 438961295u));
        [branch] if ((d - e14) < uint(max(int(e3), int(3574937039u)))) { continue; }
        [branch] if ((i1 | 2568079366u) >= (i1 >= u ? uniforms[0].z : u)) { e3 = (~(id >> (4112714218u & 31))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      e14 += uint(int(array[e9 & 3]) >> (e19 & 31));
      e19 ^= (firstbithigh(e9));
    } }
    c = v;
  }
  e17 = min((e18 % (e19 | 2)), uint(min(int(c), int(751800127u))));
  e13 = uint(min(int((uint(abs(int(e12))))), int((e18 + 3u))));
  [branch] if ((id & 7) < 4) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((id & 7) < 6) {
    [branch] if ((int(e1) >= int(id) ? e16 : e1) >= uint(int(e1) >> (u & 31))) {
      array[(countbits(v)) & 3] = (array[e18 & 3] << ((e1 >> (16777215u & 31)) & 31));
      array[(e15 >> (e7 & 31)) & 3] = uint(min(int(e0), int((firstbitlow(e8)))));
      array[e0 & 3] = uint(int((e13 >> (2467526954u & 31))) >> (uint(max(int(e3), int(3840736481u))) & 31));
      [branch] if (int(uniforms[uniforms[1].z & 3].w) < int((firstbitlow(v)))) {
        array[min(c, e15) & 3] = (~uint(max(int(e6), int(65535u))));
        array[uint(int(e14) >> (e9 & 31)) & 3] = uint(max(int((uniforms[2].z | a)), int(e2)));
        { uint t = b; b = c; c = t; }
      }
    }
    array[(int(e4) >= int(e5) ? e10 : e17) & 3] = ((e2 / (4232701152u | 1)) - e1);
    v = (~(v & v));
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      e13 ^= (max(a, 2u) & 2638799162u);
      [branch] if (int((e10 * 2999024209u)) >= int(uint(max(int(e7), int(c))))) {
        u ^= (u >> ((i0 - 3583770242u) & 31));
      } else {
        e15 = (uniforms[1].z >= (uint(abs(int(c)))) ? (firstbithigh(i0)) : e3);
      }
      [branch] if (((e15 ^ uniforms[0].z) & 1) == 0) { v += uint(max(int((i0 & 4252418093u)), int(4294967295u))); break; }
      [branch] if (((e7 * 2473381383u) & 3) != ((e16 & e10) & 3)) { e2 ^= (((e3 - 1u) & 3) != (max(c, e0) & 3) ? array[i0 & 3] : (e1 | 854907716u)); break; }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u += (uint(max(int(i0), int(v))) & 4040532856u);
    } }
    [forcecase] switch (array[d & 3] & 7) {
    case 1: {
      v += (firstbithigh(v));
      break;
    }
    case 4: {
      [branch] if ((id & 7) < 5) {
        v = max((v / (5u | 1)), 0u);
        e3 ^= (array[e0 & 3] ^ array[e9 & 3]);
        v = (v / ((uniforms[3].z ^ 3338576417u) | 1));
      } else {
        e10 = min(e6, 1801798777u);
        e1 += uint(min(int((e3 - id)), int((e11 + c))));
        u = (int((v & uniforms[0].z)) >= int((v | 2147483648u)) ? (uniforms[0].z >> (v & 31)) : (~v));
      }
      break;
    }
    case 5: {
      [branch] if (int((countbits(uniforms[0].z))) < int(uniforms[u & 3].w)) { e3 = (reversebits(max(e12, e5))); discard; }
      [branch] if (int((e5 % (e2 | 2))) < int((e14 + e7))) {
        e0 ^= ((e1 << (64u & 31)) % ((e12 / (e6 | 1)) | 2));
      } else {
        u += ((v - uniforms[3].z) ^ (v - 2099970243u));
      }
      break;
    }
    default: {
      [forcecase] switch (uint(min(int(u), int(260886776u))) & 7) {
      case 2: {
        e11 ^= array[e1 & 3];
        e2 = (e2 % (array[e3 & 3] | 2));
        break;
      }
      case 5: {
        d += (reversebits((e6 & 65u)));
        e18 ^= ((e19 * 1746670804u) | 4190521612u);
        break;
      }
      case 4: {
        array[array[e2 & 3] & 3] = max((e16 << (0u & 31)), e16);
        break;
      }
      case 1: {
        e7 ^= max(uint(max(int(a), int(3484113607u))), 2u);
        v = (uint(max(int(uniforms[2].z), int(uniforms[1].z))) * uniforms[uniforms[2].z & 3].w);
        break;
      }
      case 6:
      default: {
        e5 += (uint(max(int(e16), int(16u))) >> (683869007u & 31));
        break;
      }
      }
      break;
    }
    }
  }
  e18 += uint(max(int((e1 % (3601434043u | 2))), int(65535u)));
  e14 += (uniforms[2].z >> (65535u & 31));
  u = uniforms[3].z;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if ((((u + 2147483648u) ^ b) & 1) == 0) { break; }
      [branch] if (int((reversebits(e6))) >= int((firstbitlow(uniforms[0].z)))) {
        [branch] if ((e18 & 3) != (uint(min(int(e15), int(e7))) & 3)) { continue; }
        a += ((e4 & 3) != ((firstbithigh(id)) & 3) ? c : (e11 + 4122274462u));
        [branch] if ((i1 >> (3498039291u & 31)) < (uniforms[2].z - v)) { continue; }
        d = min((i1 & a), 2521327422u);
      }
      [branch] if (d >= (uniforms[1].z - 65535u)) { discard; }
      [branch] if (((firstbithigh(i0)) & 3) != (v & 3)) {
        [branch] if (int((uint(abs(int(u))))) >= int(e10)) { { uint t = e4; e4 = e7; e7 = t; } continue; }
        e3 += ((int(e7) < int(uniforms[2].z) ? e10 : e11) << (3688031704u & 31));
        e1 += u;
      } else {
        u = (countbits(uint(int(uniforms[3].z) >> (1820615289u & 31))));
        e1 = min((e18 ^ 2508487044u), (v - i1));
      }
    } }
    [branch] if (i0 < uint(max(int(uniforms[0].z), int(3156676492u)))) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        u = i1;
      } }
      [branch] if (int(uint(max(int(u), int(u)))) >= int(((uniforms[0].z & 3) != (id & 3) ? id : v))) { continue; }
    } else {
      d = e16;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        e15 ^= ((i1 & 0u) ^ e12);
        u ^= uniforms[(-i0) & 3].w;
      } }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      v += (u & v);
      [branch] if (((int(e2) >= int(e11) ? b : v) & 3) != (min(e12, 1617724034u) & 3)) {
        e19 = (e18 & 352516628u);
        array[(~u) & 3] = (countbits(uniforms[0].z));
        [branch] if (((i0 + id) & 3) != ((e10 / (5u | 1)) & 3)) { break; }
      } else {
        u += uniforms[uniforms[1].z & 3].w;
        e19 = (e13 & uniforms[e3 & 3].w);
      }
      [branch] if (int((v + 31u)) < int((uniforms[1].z | i0))) {
        e3 ^= uint(int((-e18)) >> (3905125882u & 31));
        e3 = e10;
        [branch] if (e6 >= (e14 & 115170590u)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = e18; e18 = b; b = t; }
      }
    } }
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
