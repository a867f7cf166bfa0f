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
  [forcecase] switch (uint(int(d) >> (255u & 31)) & 7) {
  default: {
    array[e14 & 3] = a;
    [forcecase] switch (v & 7) {
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        e4 = (d - v);
        b ^= v;
        { uint old; InterlockedOr(slots[id], max(e11, e9), old); a ^= old; }
        { precise uint t = uint(max(int(uint(int(e11) >> (1345379530u & 31))), int((a | e11)))); e5 += t; }
      } }
      break;
    }
    case 7: {
      [forcecase] switch ((c + a) & 7) {
      case 2: {
        { precise uint t = uint(min(int(max(e4, e16)), int((firstbitlow(e9))))); a ^= t; }
        break;
      }
      default:
      case 0: {
        { precise uint t = uint(min(int(array[id & 3]), int((a - e4)))); e0 += t; }
        break;
      }
      case 7:
      case 1: {
        e1 = uint(int(c) >> ((e16 << (2572337742u & 31)) & 31));
        e16 = ((e3 << (e7 & 31)) + 3020185867u);
        break;
      }
      }
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 2) { { precise uint t = e10; e17 = t; } continue; }
        [branch] if (int((v & i0)) < int((v < v ? u : v))) { continue; }
        e17 += e8;
      } }
      e18 ^= uint(int((e3 % (1128680089u | 2))) >> ((int(e8) < int(e18) ? e16 : e1) & 31));
      break;
    }
    }
    break;
  }
  case 3: {
    { precise uint t = (array[u & 3] % (83898345u | 2)); e7 = t; }
    [forcecase] switch (uint(int(u) >> (v & 31)) & 7) {
    case 2: {
      e12 += uint(min(int((a ^ 2603724077u)), int(((e10 & 3) != (e16 & 3) ? e12 : e8))));
      break;
    }
    case 4: {
      e0 ^= (uint(min(int(b), int(641u))) >> (3485929146u & 31));
      { precise uint t = (firstbitlow(((e4 & 3) != (e9 & 3) ? uniforms[2].z : u))); e18 = t; }
      break;
    }
    case 6:
    default: {
      e5 += (((array[u & 3] ^ (int(e0) < int(e0) ? e8 : u)) & 1) == 0 ? ((id & 7) < 3 ? e11 : e14) : e7);
      break;
    }
    }
    break;
  }
  case 2: {
    [branch] if ((((e18 + 3662410676u) ^ e14) & 1) == 0) {
      [branch] if (int(uniforms[e19 & 3].w) >= int(uint(max(int(e5), int(e5))))) {
        e5 = ((e16 * e4) - (reversebits(e6)));
      }
      e18 ^= max(min(d, e17), 16u);
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c += ((e0 / (e18 | 1)) + 2222724368u);
        u += (uint(min(int(v), int(v))) << ((firstbithigh(i0)) & 31));
        { precise uint t = (e2 >> (1u & 31)); e12 = t; }
        e18 += uint(min(int((e1 >> (e11 & 31))), int(2831198138u)));
      } }
      e4 += (e10 / ((e16 / (e4 | 1)) | 1));
    } else {
      [branch] if (((uniforms[1].z >= e17 ? e13 : a) & 3) != ((u * 4221705907u) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((u < uniforms[2].z ? u : u) < uniforms[uniforms[2].z & 3].w) {
        { uint t = e19; e19 = e14; e14 = t; }
      } else {
        { precise uint t = (uint(asfloat(e14)) - 65535u); e10 ^= t; }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        array[(e2 - b) & 3] = uint(max(int(min(e6, 16u)), int((e18 ^ e19))));
      } }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      e1 += uint(max(int(min(e12, e15)), int(3506947481u)));
      [forcecase] switch (uint(max(int(uniforms[1].z), int(1743106346u))) & 7) {
      case 1:
      case 0:
      default:
      case 2:
      case 5: {
        e3 += e12;
        { uint t = c; c = e12; e12 = t; }
        break;
      }
      }
    } }
    break;
  }
  case 6: {
    [branch] if (int((b % (1u | 2))) >= int(uniforms[e16 & 3].w)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (((uint(max(int(uniforms[1].z), int(v))) ^ (uniforms[3].z * u)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        e10 += array[(e18 | e11) & 3];
        { precise uint t = max(d, 1146110015u); e11 ^= t; }
        { uint t = e9; e9 = e3; e3 = t; }
        e18 += uint(int((firstbithigh(e1))) >> (uint(max(int(e5), int(e1))) & 31));
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a ^= e11;
        [branch] if (((d ^ (e7 | 4006439434u)) & 1) == 0) { u = v; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } else {
      e6 ^= uint(int((e8 - 64u)) >> (2695210172u & 31));
    }
    break;
  }
  }
  { precise uint t = e5; e18 += t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      e0 += (-array[e10 & 3]);
      [branch] if ((i0 ^ i0) >= (~i1)) { { precise uint t = ((i0 + e14) | 3352477855u); c = t; } continue; }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        c += ((e6 % (e8 | 2)) & 2u);
        [branch] if (int(id) >= int((e2 | e18))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e16 ^= ((uint(abs(int(e19)))) - 32u);
        { precise uint t = (uint(min(int(e11), int(1872746667u))) - 2172391777u); e8 = t; }
      } }
      [branch] if (e14 < uint(min(int(e13), int(e1)))) { array[(e10 + 255u) & 3] = (uint(int(e11) >> (c & 31)) / (array[id & 3] | 1)); continue; }
    } }
    e6 += (((a | e14) & 3) != (max(uniforms[3].z, 65535u) & 3) ? (e9 & 1000054105u) : ((e1 & 3) != (a & 3) ? u : e3));
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int(e16) < int((e14 / (uniforms[2].z | 1)))) { break; }
    [branch] if ((id & 7) < 6) {
      [branch] if (uint(max(int(u), int(254627964u))) < (i0 * v)) {
        { uint old; InterlockedMin(slots[id], (b << (e14 & 31)), old); b ^= old; }
        e15 += (uniforms[e9 & 3].w % (id | 2));
      }
      v = (firstbithigh((uniforms[1].z * 496562862u)));
    }
    [branch] if (int(((e10 & 3) != (c & 3) ? e16 : c)) >= int((e6 ^ e13))) {
      [branch] if (int((firstbithigh(id))) >= int(uint(max(int(u), int(e4))))) {
        e14 ^= ((firstbithigh(v)) | (e12 * id));
        e7 ^= ((uniforms[2].z + e13) >> ((e13 >> (e18 & 31)) & 31));
      } else {
        e14 ^= (firstbithigh(max(b, 326555418u)));
        { uint t = e9; e9 = e2; e2 = t; }
      }
      d = e10;
      [forcecase] switch (uint(max(int(i0), int(v))) & 7) {
      case 1: {
        e11 = max(max(e6, e4), (e0 + e16));
        break;
      }
      case 3:
      case 4: {
        [branch] if ((u >> (i0 & 31)) >= (v * uniforms[3].z)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        { precise uint t = (int(e18) >= int((firstbitlow(e12))) ? uint(max(int(e15), int(1052816165u))) : uniforms[e1 & 3].w); e12 = t; }
        { uint old; InterlockedAdd(slots[id], (e1 >> (1031317764u & 31)), old); b ^= old; }
        break;
      }
      }
    } else {
      { precise uint t = ((~e13) | (firstbitlow(id))); e19 += t; }
      { uint old; InterlockedOr(slots[id], (firstbitlow(id)), old); a ^= old; }
      array[u & 3] = e19;
    }
  } }
  u = uint(int(min(uniforms[2].z, uniforms[0].z)) >> (1729543303u & 31));
  [forcecase] switch (uniforms[uniforms[3].z & 3].w & 7) {
  case 0: {
    { precise uint t = array[(asfloat(e7) > float(int(e17)) ? e5 : 3461341306u) & 3]; e14 += t; }
    break;
  }
  default: {
    array[(e11 << (uniforms[2].z & 31)) & 3] = (uint(max(int(e14), int(e9))) < uint(min(int(e14), int(2384944390u))) ? e8 : e8);
    [branch] if ((((uniforms[0].z ^ v) & 1) == 0 ? uniforms[3].z : uniforms[1].z) >= uniforms[0].z) {
      array[u & 3] = (array[uniforms[0].z & 3] + 1012958382u);
    } else {
      e18 ^= uint(min(int((-e3)), int(5u)));
    }
    break;
  }
  case 2: {
    [branch] if (u >= v) {
      [branch] if (((uint(int(uniforms[2].z) >> (695640052u & 31)) ^ (uniforms[1].z & 564252134u)) & 1) == 0) {
        v ^= uint(max(int((((u ^ v) & 1) == 0 ? v : uniforms[0].z)), int((uniforms[1].z + v))));
        { uint old; InterlockedAdd(slots[id], e3, old); c ^= old; }
      }
    }
    e4 ^= ((e15 | e1) << ((e5 + e1) & 31));
    break;
  }
  case 6: {
    e18 = ((e18 * 3173219696u) % (uint(int(e3) >> (e8 & 31)) | 2));
    [branch] if ((((-e15) ^ array[e3 & 3]) & 1) == 0) {
      e10 = (uint(min(int(e11), int(e3))) / (uint(max(int(e2), int(16u))) | 1));
      [branch] if (((array[id & 3] ^ (-e7)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  case 4: {
    e14 += min(e19, 2147483647u);
    array[d & 3] = (uint(min(int(d), int(1647640252u))) >> ((e11 >> (a & 31)) & 31));
    break;
  }
  }
  [branch] if (int(((e19 & 3) != (e12 & 3) ? uniforms[2].z : e14)) < int(array[e9 & 3])) {
    [forcecase] switch ((e0 / (e0 | 1)) & 7) {
    case 5:
    case 0:
    default: {
      e2 ^= uint(int((firstbitlow(b))) >> (4294967295u & 31));
      break;
    }
    }
    [forcecase] switch ((v & v) & 7) {
    case 5:
    case 6:
    default: {
      e7 = (id ^ d);
      break;
    }
    case 7: {
      [branch] if ((((((uniforms[3].z ^ u) & 1) == 0 ? v : uniforms[2].z) ^ (uniforms[1].z + uniforms[1].z)) & 1) == 0) { array[(e12 % (id | 2)) & 3] = max(uint(int(e9) >> (0u & 31)), 1u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v += ((u - 3205431696u) % (uint(int(u) >> (64u & 31)) | 2));
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        e7 += id;
        { precise uint t = uint(int((e1 * 1013241661u)) >> (32u & 31)); e10 ^= t; }
      } }
      array[max(c, e2) & 3] = (firstbithigh((c >> (e19 & 31))));
      break;
    }
    }
  } else {
    e12 += min((reversebits(a)), uint(min(int(v), int(2u))));
  }
  { precise uint t = (array[e4 & 3] & 16777215u); a += t; }
  e15 ^= ((e19 | b) | e14);
  e11 = (min(e11, e8) * 2971194615u);
  [branch] if ((v >> (3272168125u & 31)) < (u ^ uniforms[0].z)) {
    v ^= ((u ^ u) / (16u | 1));
    e1 = uint(int((e17 ^ 16777215u)) >> (e19 & 31));
    u = ((u % (v | 2)) << (2u & 31));
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { precise uint t = (max(asfloat(u), asfloat(e8)) == (asfloat(e9) + asfloat(e8)) ? e16 : 347486176u); a = t; }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { uint old; InterlockedAnd(slots[id], (uniforms[1].z << (u & 31)), old); a ^= old; }
      [forcecase] switch ((b & 3016806320u) & 7) {
      default: {
        e12 += (i1 << (675211297u & 31));
        u = u;
        break;
      }
      case 5: {
        array[uint(min(int(u), int(2825434827u))) & 3] = ((e10 / (e7 | 1)) | e0);
        [branch] if (int((id >> (e11 & 31))) >= int(id)) { { precise uint t = ((e1 ^ e14) / (3104792255u | 1)); e18 ^= t; } break; }
        break;
      }
      case 7:
      case 1: {
        { precise uint t = array[e16 & 3]; e5 += t; }
        e5 += (array[e11 & 3] ^ (e10 * e19));
        break;
      }
      }
      e0 = c;
      e13 = ((id & 7) < 3 ? (e4 % (1u | 2)) : (v - i1));
    } }
    [branch] if ((max(u, 3342518591u) & 3) != (uniforms[e17 & 3].w & 3)) {
      [branch] if (((u & 2147483648u) & 3) != ((e15 & 2183207240u) & 3)) {
        e1 += max((a * e13), 1169894330u);
        u = max(i0, (u + 1u));
      } else {
        e16 ^= ((uint(abs(int(e17)))) / (2827360133u | 1));
        u = (((i0 / (4200676444u | 1)) & 3) != ((u | u) & 3) ? min(uniforms[1].z, 0u) : (~u));
        [branch] if ((e19 * e15) >= (firstbithigh(e13))) { e11 += array[uint(int(c) >> (e15 & 31)) & 3]; break; }
        { precise uint t = min((b + id), ((e0 & 3) != (e7 & 3) ? e2 : d)); c += t; }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { uint old; InterlockedMax(slots[id], (b | 1895609769u), old); b ^= old; }
        e17 += min((e9 >> (i0 & 31)), uint(max(int(b), int(e19))));
        [branch] if ((reversebits(e13)) < (reversebits(e11))) { { precise uint t = uniforms[(countbits(e18)) & 3].w; d += t; } break; }
        { uint t = e0; e0 = e4; e4 = t; }
      } }
      [branch] if ((e4 + 3109763775u) >= (countbits(e7))) {
        e3 ^= (~e3);
        [branch] if (((e12 & e9) & 3) != ((uniforms[0].z % (a | 2)) & 3)) { { precise uint t = uniforms[(e16 / (3123141917u | 1)) & 3].w; e10 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { uint old; InterlockedXor(slots[id], (e7 & e14), old); a ^= old; }
        c = uint(max(int((~e14)), int((b % (2929308260u | 2)))));
        { uint t = e7; e7 = e19; e19 = t; }
      }
    } else {
      [branch] if (uniforms[e19 & 3].w < e19) {
        { precise uint t = uint(asfloat(e11)); e2 ^= t; }
        c += min((e9 / (e3 | 1)), uint(max(int(e17), int(3314289561u))));
      } else {
        { uint t = e9; e9 = c; c = t; }
      }
      [branch] if (int((u / (u | 1))) >= int((i0 % (u | 2)))) { { uint old; InterlockedMax(slots[id], (e11 * e3), old); c ^= old; } break; }
      e0 ^= (uint(abs(int((e6 < e6 ? b : u)))));
      [branch] if (int(e11) < int(a)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } }
  u += uniforms[(v - u) & 3].w;
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
