cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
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
  { precise uint t = uint(int(uint(min(int(e6), int(b)))) >> (u & 31)); e19 = t; }
  e14 ^= (int((e5 % (v | 2))) >= int((u % (3300373942u | 2))) ? (e18 * 65535u) : (int(v) >= int(b) ? e16 : e2));
  [branch] if ((e15 >> (e12 & 31)) < (uniforms[0].z / (e0 | 1))) {
    [branch] if (int((u + 2147483648u)) < int((u >> (665021704u & 31)))) { array[max(e8, 2151049846u) & 3] = u; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    e15 ^= (firstbithigh(u));
    e3 ^= typed[uint(max(int(uniforms[3].z), int(c))) & 63];
  }
  e14 += uint(int(uniforms[e18 & 3].w) >> ((e6 | 787793056u) & 31));
  [forcecase] switch (array[id & 3] & 7) {
  case 7: {
    [branch] if (uniforms[e16 & 3].w < (e14 + e1)) {
      [branch] if (int((-e8)) >= int(((id & 7) < 3 ? v : e10))) { e1 = e6; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((uint(abs(int(e10)))) >= (uniforms[3].z * e17)) {
        e10 ^= (typed[e8 & 63] % ((firstbithigh(e5)) | 2));
        { precise uint t = array[(e9 | e19) & 3]; c ^= t; }
        { precise uint t = ((e5 * e3) + (a ^ uniforms[2].z)); e11 = t; }
        e8 += min((e14 % (1136407034u | 2)), min(e4, e3));
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        e5 += uint(max(int(u), int(31u)));
        { precise uint t = i0; e4 ^= t; }
      } }
      v = uniforms[0].z;
    } else {
      { precise uint t = ((e14 | e14) >= min(a, u) ? (e1 | e7) : (e7 / (v | 1))); e10 ^= t; }
      [forcecase] switch ((-uniforms[3].z) & 7) {
      case 7: {
        u ^= ((countbits(v)) | (u << (u & 31)));
        { precise uint t = (uint(abs(int((b ^ d))))); e3 = t; }
        break;
      }
      case 6: {
        [branch] if ((int(v) >= int(e5) ? d : e1) >= array[e17 & 3]) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        e3 += ((id - id) < source[e7 % 42].w ? (e3 * e10) : ((id & 7) < 2 ? e1 : e11));
        d = (e8 * (b - 31u));
        break;
      }
      }
      [branch] if (int(uniforms[e2 & 3].w) >= int(array[e2 & 3])) {
        { uint t = e13; e13 = e8; e8 = t; }
        e4 ^= uniforms[0].z;
        { precise uint t = ((d % (u | 2)) / (641u | 1)); e18 ^= t; }
        [branch] if (int((u - 1070293313u)) < int((u ^ uniforms[1].z))) { { precise uint t = (v / (1322474213u | 1)); e17 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = ((e12 * e1) - e18); e15 ^= t; }
        { precise uint t = (firstbithigh((a | e6))); e9 = t; }
        { precise uint t = u; d = t; }
        e12 += ((reversebits(a)) * max(d, 2235653674u));
      }
    }
    break;
  }
  case 5: {
    [branch] if ((e19 & e7) >= (uniforms[3].z + uniforms[1].z)) {
      u = (int((uniforms[2].z / (uniforms[1].z | 1))) >= int(uint(min(int(uniforms[1].z), int(4179383360u)))) ? (reversebits(uniforms[3].z)) : v);
      e4 = uint(int(e16) >> (e0 & 31));
      e11 += uint(max(int(uint(int(e4) >> (uniforms[0].z & 31))), int(source[e2 % 42].x)));
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        { precise uint t = uint(max(int((reversebits(i0))), int(uint(asfloat(e12))))); e7 += t; }
      } }
    }
    e11 = (int(uint(min(int(e15), int(2u)))) < int((e2 & 3170838352u)) ? (e1 / (1187476369u | 1)) : (e14 / (e1 | 1)));
    break;
  }
  case 3: {
    [branch] if ((uniforms[0].z & 3) != (min(e15, e16) & 3)) {
      e15 ^= (uint(max(int(a), int(e5))) & array[b & 3]);
      e6 ^= e2;
    } else {
      { precise uint t = (firstbithigh(uint(int(uniforms[3].z) >> (e7 & 31)))); e10 += t; }
      [branch] if ((uniforms[2].z & 3) != (min(v, 16u) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = uniforms[1].z; e16 ^= t; }
    }
    break;
  }
  case 6: {
    a ^= (firstbithigh((countbits(b))));
    e6 = array[(b | e7) & 3];
    break;
  }
  default: {
    [branch] if ((e17 * 1127884130u) >= (e6 / (2463665912u | 1))) {
      { precise uint t = a; b ^= t; }
    } else {
      { precise uint t = (uint(int(float(int(e18)))) * uint(min(int(v), int(e13)))); b ^= t; }
      [forcecase] switch (uniforms[0].z & 7) {
      case 1:
      case 5: {
        c = (e11 & (e18 & 2058740734u));
        break;
      }
      default: {
        { precise uint t = max(((e1 & 3) != (e15 & 3) ? e3 : e9), 2954344471u); e2 ^= t; }
        [branch] if (e0 < (e6 | e3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    break;
  }
  }
  { precise uint t = (countbits((e11 - 4294967295u))); e17 = t; }
  [branch] if ((u / (u | 1)) >= u) {
    { precise uint t = ((c >= v ? e19 : a) % (e18 | 2)); e19 ^= t; }
    [forcecase] switch ((id / (16777215u | 1)) & 7) {
    default: {
      { precise uint t = array[(-v) & 3]; e19 = t; }
      break;
    }
    case 3: {
      [forcecase] switch (e6 & 7) {
      case 6:
      case 4: {
        e15 += ((e16 | d) | (uniforms[0].z ^ e15));
        break;
      }
      default: {
        [branch] if (uniforms[v & 3].w >= (uint(abs(int(u))))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        d += array[(countbits(e13)) & 3];
        [branch] if (((uint(int(e4) >> (e5 & 31)) ^ v) & 1) == 0) { c = (source[e8 % 42].z % (e10 | 2)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((id % (2575040139u | 2))) < int(uint(min(int(e5), int(85849332u))))) { e6 += (e15 & e11); break; }
      } }
      [branch] if ((((e0 + e3) ^ (e12 ^ 1096845966u)) & 1) == 0) {
        u += uniforms[(uniforms[0].z & u) & 3].w;
        { precise uint t = e18; e2 += t; }
        a += (uint(abs(int((uniforms[2].z < e7 ? e0 : b)))));
      } else {
        u ^= ((v - 16777215u) % ((uniforms[3].z & 3568729623u) | 2));
        e8 += (int(e14) >= int((int(e11) >= int(e18) ? e16 : e2)) ? (b * 1597320379u) : typed[u & 63]);
        e4 = ((~u) < e5 ? (e4 + e6) : uint(min(int(a), int(1248916056u))));
        e15 = array[(a / (7u | 1)) & 3];
      }
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((i0 - i0) >= u) { continue; }
        [branch] if (int(uint(max(int(v), int(u)))) >= int(u)) { d += max(uint(max(int(e0), int(e8))), 641u); continue; }
      } }
      break;
    }
    case 7: {
      [branch] if ((firstbitlow(e9)) >= (e7 % (e14 | 2))) {
        [branch] if (((uniforms[0].z ^ (~u)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      e3 += ((d & 3) != (array[e7 & 3] & 3) ? (e8 / (282823718u | 1)) : e15);
      break;
    }
    }
  } else {
    e10 = ((firstbitlow(e3)) * 1341776340u);
  }
  { precise uint t = uniforms[0].z; e5 = t; }
  v += u;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { precise uint t = (firstbitlow(e15)); e9 ^= t; }
    [forcecase] switch ((e3 & 4047197307u) & 7) {
    case 5: {
      [forcecase] switch (min(e0, e19) & 7) {
      case 7: {
        [branch] if (((e12 ^ (e12 - u)) & 1) == 0) { { precise uint t = uint(int(a) >> (a & 31)); e2 = t; } break; }
        [branch] if ((e13 >> (4294967295u & 31)) < uint(int(e1) >> (911112093u & 31))) { { precise uint t = b; e18 ^= t; } break; }
        break;
      }
      case 0: {
        e4 ^= ((uint(abs(int(e8)))) >> (array[e1 & 3] & 31));
        [branch] if (((firstbithigh(v)) & 3) != (uint(max(int(v), int(i0))) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1: {
        { precise uint t = ((((e16 ^ e5) & 1) == 0 ? u : e7) & (float(e0) < (float(i0 & 0xFFFF) * 0.25) ? u : 641u)); e2 ^= t; }
        array[(i0 & e1) & 3] = (uint(abs(int(e17))));
        break;
      }
      case 3: {
        a = e2;
        e17 += ((firstbitlow(d)) >> ((e8 % (3u | 2)) & 31));
        break;
      }
      }
      [branch] if (int(uint(min(int(a), int(e10)))) < int(uniforms[e8 & 3].w)) {
        e11 ^= (a + (-e4));
        array[min(e19, 5u) & 3] = v;
        e13 += v;
        array[(e13 * b) & 3] = (max(e11, uniforms[3].z) >> ((b - 32u) & 31));
      } else {
        e8 = (uint(min(int(d), int(e12))) + uint(int(e11) >> (0u & 31)));
        b = ((e8 * e16) << (1u & 31));
        { precise uint t = (uint(min(int(c), int(2426200860u))) - (e3 * 4294967295u)); e8 = t; }
        e7 += (min(v, 3172254876u) % ((e11 << (e10 & 31)) | 2));
      }
      break;
    }
    case 7:
    case 4: {
      { uint t = e16; e16 = e4; e4 = t; }
      [branch] if (((e11 >> (e15 & 31)) & 3) != (uint(int(e5) >> (222273985u & 31)) & 3)) { break; }
      break;
    }
    case 3: {
      e15 = ((e16 << (v & 31)) << ((e17 >> (id & 31)) & 31));
      break;
    }
    default: {
      [forcecase] switch (e6 & 7) {
      case 2: {
        d ^= d;
        break;
      }
      default:
      case 4:
      case 1: {
        [branch] if ((((((u ^ u) & 1) == 0 ? i0 : uniforms[2].z) ^ (firstbitlow(uniforms[2].z))) & 1) == 0) { { precise uint t = i0; d = t; } break; }
        break;
      }
      case 0: {
        [branch] if (int((int(i0) >= int(e8) ? e2 : e2)) < int((((v ^ e1) & 1) == 0 ? d : e1))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e19 += ((((e1 % (2360314497u | 2)) ^ e2) & 1) == 0 ? uint(max(int(e7), int(e3))) : (((e8 ^ e15) & 1) == 0 ? u : e8));
        break;
      }
      case 6: {
        { precise uint t = c; e11 ^= t; }
        break;
      }
      }
      break;
    }
    case 2: {
      [branch] if ((u & 3) != (i0 & 3)) { array[e17 & 3] = (min(uniforms[3].z, e15) * e11); break; }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      e1 ^= max((e17 << (1187624015u & 31)), 2419472785u);
      [branch] if (int(uniforms[2].z) < int((u ^ v))) {
        { uint t = e17; e17 = c; c = t; }
        b ^= (uint(max(int(e14), int(e5))) << (max(b, 3462298339u) & 31));
      } else {
        e3 = e18;
        [branch] if (int(uint(int(e7) >> (e0 & 31))) >= int((e15 << (e9 & 31)))) { continue; }
      }
      [branch] if (int((countbits(i0))) >= int((reversebits(i1)))) {
        { uint t = e19; e19 = e1; e1 = t; }
      }
      { uint t = e18; e18 = e0; e0 = t; }
    } }
  } }
  [branch] if ((e7 & e16) < array[b & 3]) {
    [branch] if (((uniforms[e14 & 3].w ^ (e19 >> (uniforms[0].z & 31))) & 1) == 0) {
      e12 = (((e16 & 3) != (e17 & 3) ? e16 : e11) << (e9 & 31));
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch (uniforms[1].z & 7) {
      case 7:
      case 1: {
        u ^= (((i0 & 3) != (i0 & 3) ? u : u) ^ 3070954901u);
        break;
      }
      default: {
        [branch] if (((uniforms[i0 & 3].w ^ (e1 >> (e1 & 31))) & 1) == 0) { break; }
        break;
      }
      case 6: {
        { precise uint t = ((reversebits(e6)) / (e11 | 1)); e3 += t; }
        break;
      }
      }
      [forcecase] switch ((u << (u & 31)) & 7) {
      case 2: {
        { precise uint t = ((firstbitlow(a)) * min(e18, e13)); e1 = t; }
        break;
      }
      case 6:
      default: {
        [branch] if (((countbits(uniforms[0].z)) & 3) != (raw.Load((uniforms[2].z & 63) * 4) & 3)) { break; }
        [branch] if ((((e10 | a) ^ max(i0, d)) & 1) == 0) { { precise uint t = (max(v, 16777215u) >= (e3 / (2333434309u | 1)) ? e6 : e3); c += t; } break; }
        break;
      }
      }
      { uint t = e8; e8 = e17; e17 = t; }
      [branch] if (int((u % (u | 2))) >= int((-v))) { e3 ^= ((e4 << (2241043236u & 31)) / (4197625090u | 1)); break; }
    } }
  }
  e6 = array[((id & 7) < 3 ? e12 : e0) & 3];
  array[(e18 * c) & 3] = (uniforms[2].z >> ((uniforms[0].z & 2482374595u) & 31));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((id & 7) < 5) { continue; }
    [branch] if ((e2 & 3) != ((((e14 ^ e18) & 1) == 0 ? uniforms[1].z : id) & 3)) { break; }
  } }
  e15 ^= ((b << (e2 & 31)) * (v >> (e19 & 31)));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 24) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 26) % 42];
  result[id] = r;
}
