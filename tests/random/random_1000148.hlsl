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
  [branch] if (int((reversebits(id))) >= int(b)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b = (((uint(int(e2) >> (e6 & 31)) ^ e15) & 1) == 0 ? b : (e17 - 2814433176u));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    array[(c % (e8 | 2)) & 3] = ((b * id) + 65u);
    { uint old; InterlockedCompareExchange(slots[id], (e14 % (2153033751u | 2)), uint(max(int(id), int(e16))), old); c ^= old; }
    [branch] if (uint(max(int(uniforms[0].z), int(i0))) >= uniforms[3].z) {
      [branch] if ((id & 7) < 3) { { uint t = e0; e0 = e10; e10 = t; } continue; }
    }
  } }
  [branch] if ((id & 7) < 5) {
    e14 ^= e10;
    e3 ^= uniforms[e15 & 3].w;
  } else {
    [branch] if ((id & 7) < 6) { e16 ^= (e4 % (3282640120u | 2)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = e1; e1 = e14; e14 = t; }
  }
  array[d & 3] = (v << ((countbits(e7)) & 31));
  { precise uint t = min(e3, (countbits(e4))); e10 += t; }
  e14 ^= (uniforms[e7 & 3].w + array[id & 3]);
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [forcecase] switch ((reversebits(v)) & 7) {
    case 2: {
      [branch] if (i0 < uniforms[i0 & 3].w) { break; }
      break;
    }
    case 7: {
      [branch] if (int((u << (4221162242u & 31))) >= int(uniforms[uniforms[1].z & 3].w)) {
        e10 += ((e1 << (3607143518u & 31)) << (4294967280u & 31));
      } else {
        [branch] if ((e7 | e5) >= (e3 + d)) { break; }
        e10 ^= uint(int((int(e13) >= int(e15) ? e13 : e0)) >> ((int(e12) >= int(v) ? i0 : v) & 31));
      }
      break;
    }
    case 5:
    case 4: {
      [branch] if (int((uniforms[1].z | 747172u)) < int((i0 % (i0 | 2)))) {
        [branch] if (int((uniforms[0].z ^ 2587688984u)) < int(u)) { e14 += (countbits((v + 0u))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        e8 ^= e5;
        [branch] if (e14 < b) { break; }
        { uint old; InterlockedMin(slots[id], array[e5 & 3], old); c ^= old; }
        array[u & 3] = (firstbitlow(e5));
      }
      [forcecase] switch ((u * u) & 7) {
      case 1: {
        e18 += (e19 & 1555007796u);
        { uint old; InterlockedMax(slots[id], (reversebits(e19)), old); d ^= old; }
        break;
      }
      default:
      case 0:
      case 2: {
        { precise uint t = uint(int((firstbithigh(e17))) >> (e4 & 31)); e5 ^= t; }
        [branch] if ((d * 740732401u) >= uint(int(e19) >> (2u & 31))) { e14 += (d + (d << (3968270036u & 31))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        { uint t = a; a = e17; e17 = t; }
        { uint t = e8; e8 = b; b = t; }
        break;
      }
      }
      break;
    }
    default:
    case 1: {
      [branch] if ((uniforms[2].z & 3) != (v & 3)) {
        array[(i0 & e18) & 3] = (array[e12 & 3] | (e12 << (2947497034u & 31)));
        [branch] if (int(e17) < int(e16)) { { uint t = e14; e14 = e1; e1 = t; } break; }
        c = (reversebits(array[e2 & 3]));
        { uint old; InterlockedAdd(slots[id], max(e8, 3268730011u), old); c ^= old; }
      } else {
        e17 += ((~e5) ^ 65u);
      }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        e17 += (uint(max(int(id), int(3489905815u))) & e5);
        { precise uint t = ((e3 * 2438030405u) ^ (e19 / (e17 | 1))); d += t; }
      } }
    } }
    [branch] if (int(e17) < int(array[v & 3])) { e8 ^= (array[e10 & 3] % ((b & 641u) | 2)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  a = d;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (int(min(uniforms[3].z, v)) >= int(((uniforms[2].z & 3) != (i0 & 3) ? u : i1))) { break; }
    } }
    { precise uint t = e3; e16 ^= t; }
    [branch] if ((e13 & 3) != (e3 & 3)) {
      [forcecase] switch (max(uniforms[3].z, u) & 7) {
      case 4: {
        v ^= ((firstbithigh(i0)) ^ (uniforms[2].z - u));
        { precise uint t = uint(max(int(((e14 & 3) != (d & 3) ? e3 : e15)), int(16777215u))); e4 += t; }
        break;
      }
      default:
      case 6: {
        e12 += (min(e0, e18) << (e9 & 31));
        break;
      }
      case 3: {
        e18 = (e6 - min(e13, e11));
        array[max(e17, 1u) & 3] = ((int(e12) < int(e18) ? a : e14) * (a + 4147054995u));
        break;
      }
      case 5: {
        u ^= v;
        e3 = ((e8 % (641u | 2)) < (~e11) ? uint(int(u) >> (2u & 31)) : uint(max(int(e15), int(4294967295u))));
        break;
      }
      }
      array[(e14 / (31u | 1)) & 3] = e1;
      array[e4 & 3] = array[uint(max(int(e17), int(4162012070u))) & 3];
      v ^= (countbits(uniforms[u & 3].w));
    } else {
      v ^= (i0 ^ 2147483648u);
    }
  } }
  e2 ^= (reversebits((-e4)));
  [branch] if ((((v + 4068348765u) ^ (u & uniforms[0].z)) & 1) == 0) {
    [forcecase] switch ((v % (3114497642u | 2)) & 7) {
    case 6: {
      e7 = e17;
      { precise uint t = ((e9 + 31u) | b); e17 = t; }
      break;
    }
    default: {
      e1 = (e2 & 760884557u);
      b = ((uniforms[1].z >> (1u & 31)) ^ (u << (u & 31)));
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { uint old; InterlockedAnd(slots[id], e16, old); c ^= old; }
        { precise uint t = ((uniforms[0].z % (c | 2)) | (firstbithigh(e0))); e4 ^= t; }
        e5 ^= uint(min(int(((e11 & 3) != (e1 & 3) ? u : uniforms[1].z)), int(628679111u)));
      } }
      [forcecase] switch ((int(e17) >= int(e11) ? e3 : e0) & 7) {
      case 3: {
        a ^= e3;
        { uint t = a; a = b; b = t; }
        break;
      }
      case 6:
      default: {
        e16 = ((e0 - 2716461316u) ^ (id / (e0 | 1)));
        e7 = array[e3 & 3];
        break;
      }
      }
      break;
    }
    case 7: {
      e15 += (-(e3 ^ 65u));
      break;
    }
    case 3: {
      { uint t = e11; e11 = e9; e9 = t; }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { uint t = e8; e8 = e10; e10 = t; }
    } }
  } else {
    [forcecase] switch ((-v) & 7) {
    case 4: {
      e18 ^= max((b - 2282142527u), 4294967280u);
      break;
    }
    case 3: {
      { precise uint t = uint(int(min(float(e12), float(int(e9))))); e17 = t; }
      e19 = (countbits(b));
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[u & 3] = e18;
        { precise uint t = (e1 >> ((i0 * e19) & 31)); e14 += t; }
      } }
      [forcecase] switch ((b | 3990281574u) & 7) {
      case 7: {
        e18 ^= (countbits(uint(int(e11) >> (u & 31))));
        { precise uint t = (e7 ^ 32u); e5 ^= t; }
        break;
      }
      case 0: {
        e6 ^= (e19 < (d >> (e16 & 31)) ? c : (e19 | 16u));
        { precise uint t = ((firstbitlow(e2)) ^ e0); e0 += t; }
        break;
      }
      default: {
        e4 = (-(e4 << (id & 31)));
        v ^= ((v - 3130182599u) ^ 1360661084u);
        break;
      }
      case 3: {
        e14 = array[uint(min(int(e11), int(d))) & 3];
        break;
      }
      case 5: {
        { uint old; InterlockedExchange(slots[id], max(e0, e5), old); d ^= old; }
        break;
      }
      }
      break;
    }
    }
  }
  [branch] if ((uniforms[0].z >> (3864678944u & 31)) < u) {
    v ^= (uniforms[u & 3].w - 32u);
    e2 = uint(max(int(uint(min(int(e3), int(id)))), int(1191875358u)));
    array[(reversebits(e6)) & 3] = ((e14 & 3) != ((uniforms[2].z + e9) & 3) ? uniforms[id & 3].w : (e12 * uniforms[2].z));
    e5 ^= e8;
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (min(e0, 7u) & 7) {
    default: {
      [branch] if (int(e11) < int(array[e10 & 3])) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (u >= (u / (674985774u | 1))) {
        e14 += min(array[c & 3], (e3 * 4057829821u));
        { uint t = e16; e16 = e3; e3 = t; }
        { uint old; InterlockedXor(slots[id], i0, old); b ^= old; }
      } else {
        [branch] if (((max(e4, e2) ^ min(e16, 31u)) & 1) == 0) { e9 = ((e16 ^ e8) >> (316322860u & 31)); break; }
        [branch] if ((firstbithigh(uniforms[3].z)) < (countbits(v))) { break; }
      }
      break;
    }
    case 4: {
      [branch] if (((e4 ^ (e9 >> (u & 31))) & 1) == 0) {
        e13 ^= e15;
        c += c;
        array[(int(e0) >= int(a) ? id : e15) & 3] = (firstbithigh((e4 >> (e3 & 31))));
      } else {
        e11 = d;
        [branch] if (int(e11) >= int(e7)) { v ^= ((i0 ^ 65535u) * 405862551u); break; }
      }
      break;
    }
    case 2:
    case 0: {
      [branch] if ((id & 7) < 3) { e3 ^= max(array[e19 & 3], 3090867068u); break; }
      [forcecase] switch (uint(min(int(uniforms[2].z), int(u))) & 7) {
      case 2: {
        e9 = (min(i0, e15) << (7u & 31));
        break;
      }
      case 5: {
        { uint t = e7; e7 = e14; e14 = t; }
        break;
      }
      case 0: {
        v = ((u * u) * max(v, uniforms[3].z));
        a += uniforms[e8 & 3].w;
        break;
      }
      case 7: {
        [branch] if (int((e8 ^ e12)) < int((e18 | 65u))) { break; }
        { uint t = e15; e15 = e2; e2 = t; }
        break;
      }
      case 6: {
        [branch] if (uint(min(int(e18), int(e2))) < uint(min(int(e15), int(e0)))) { e4 ^= uniforms[1].z; break; }
        break;
      }
      default: {
        [branch] if (int(uniforms[e2 & 3].w) >= int(u)) { array[(countbits(i0)) & 3] = e15; break; }
        break;
      }
      }
      break;
    }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { precise uint t = (min(i1, e11) + 4129112916u); e7 = t; }
      e8 += b;
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        { precise uint t = uniforms[array[e17 & 3] & 3].w; b = t; }
        e14 += i1;
        e0 += uint(int(e16) >> (3190796532u & 31));
        d ^= uint(min(int(uniforms[v & 3].w), int(e11)));
      } }
      v += ((u << (v & 31)) + uniforms[i0 & 3].w);
    } }
    { uint t = e14; e14 = e9; e9 = t; }
    [branch] if ((id & 7) < 4) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
