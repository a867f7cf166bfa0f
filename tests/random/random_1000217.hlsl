cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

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
  [branch] if (max(v, d) >= (e15 & 2267118607u)) {
    d = uint(min(int((int(e16) >= int(e16) ? c : d)), int(uint(int(e1) >> (5u & 31)))));
    e0 += u;
  } else {
    v += (u / ((uniforms[2].z | v) | 1));
    e3 = uint(max(int((e7 & u)), int((a & e12))));
    [forcecase] switch ((c * e11) & 7) {
    case 3: {
      { uint t = e6; e6 = e10; e10 = t; }
      break;
    }
    default: {
      e12 = e2;
      [forcecase] switch ((uniforms[1].z | uniforms[0].z) & 7) {
      case 4: {
        [branch] if (int((v & u)) >= int(typed[u & 63])) { u ^= uniforms[uniforms[3].z & 3].w; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += ((firstbitlow(u)) ^ (uint(abs(int(v)))));
        break;
      }
      default: {
        e9 += e10;
        break;
      }
      case 7:
      case 5:
      case 0: {
        u += v;
        e1 ^= uint(int((uniforms[2].z | e6)) >> (e4 & 31));
        break;
      }
      case 1: {
        array[(e18 % (u | 2)) & 3] = (uint(max(int(u), int(3749300833u))) | uint(min(int(e14), int(e13))));
        break;
      }
      }
      break;
    }
    case 2:
    case 1: {
      e12 = uniforms[uint(max(int(e11), int(uniforms[0].z))) & 3].w;
      break;
    }
    case 5: {
      v ^= max(uint(int(uniforms[2].z) >> (456554065u & 31)), uniforms[u & 3].w);
      break;
    }
    case 4: {
      [branch] if ((e18 * d) >= (e7 & e18)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[(e15 & 1025511632u) & 3] = e0;
      break;
    }
    }
  }
  e19 ^= ((e19 | 2040377238u) < (e8 & e1) ? (e9 >> (v & 31)) : raw.Load((e17 & 63) * 4));
  e7 += (array[c & 3] - e10);
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [forcecase] switch (array[e14 & 3] & 7) {
    case 6:
    default: {
      [branch] if (int((uint(abs(int(e2))))) >= int(array[b & 3])) { u ^= (uniforms[1].z & (uint(abs(int(v))))); break; }
      [branch] if (int(typed[e0 & 63]) < int(((a & 3) != (e13 & 3) ? e10 : e17))) { break; }
      break;
    }
    case 0: {
      u += (max(i0, uniforms[2].z) ^ u);
      e15 = (~uint(int(u) >> (805270643u & 31)));
      break;
    }
    }
    { uint t = e14; e14 = e11; e11 = t; }
    [forcecase] switch (((id & 7) < 2 ? e3 : e9) & 7) {
    case 4: {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        u = (i1 - (int(uniforms[3].z) < int(i1) ? i1 : v));
        v ^= (countbits((i0 - uniforms[3].z)));
        [branch] if (int(((uniforms[0].z & 3) != (e13 & 3) ? d : e12)) >= int(e8)) { u = (raw.Load((v & 63) * 4) << ((u >= i1 ? uniforms[1].z : i0) & 31)); continue; }
        [branch] if (((a % (e17 | 2)) & 3) != ((reversebits(c)) & 3)) { continue; }
      } }
      [branch] if (int(uint(max(int(v), int(u)))) < int(raw.Load((uniforms[0].z & 63) * 4))) { u += (((u & 3) != (i0 & 3) ? u : u) & uniforms[u & 3].w); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 5: {
      [branch] if ((i0 | e6) >= min(e18, e15)) { array[(c >> (3400459399u & 31)) & 3] = min(uint(int(b) >> (2979573702u & 31)), 32u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (int((reversebits(e2))) < int(e2)) {
      [branch] if (int((e10 + a)) < int(typed[e5 & 63])) { break; }
    } else {
      e6 ^= e9;
    }
  } }
  v = v;
  e1 += (uniforms[b & 3].w - (uniforms[3].z & 939159482u));
  [forcecase] switch ((reversebits(b)) & 7) {
  case 0: {
    e14 ^= e15;
    break;
  }
  case 3: {
    array[e7 & 3] = b;
    break;
  }
  case 6: {
    [branch] if (((e9 ^ (reversebits(e14))) & 1) == 0) {
      e1 += e4;
      [branch] if (v < (v % (2756175012u | 2))) {
        v = ((uniforms[3].z << (2624548218u & 31)) ^ (uniforms[2].z % (3198307170u | 2)));
      } else {
        v ^= ((uniforms[2].z + v) * uint(int(v) >> (u & 31)));
        [branch] if ((raw.Load((e4 & 63) * 4) & 3) != (array[v & 3] & 3)) { v ^= ((firstbithigh(v)) / (uint(min(int(uniforms[0].z), int(v))) | 1)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[e12 & 3] = (e7 ^ (e18 + 3185623885u));
        e8 ^= ((e11 ^ 1354601069u) / ((e9 | 0u) | 1));
      }
    }
    array[(e9 | 32u) & 3] = (~(reversebits(e15)));
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    e13 += c;
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((((e19 / (e0 | 1)) ^ uniforms[1].z) & 1) == 0) {
      [branch] if ((((uint(abs(int(e4)))) ^ uint(int(e18) >> (3095832421u & 31))) & 1) == 0) { continue; }
      [branch] if (((b | e17) & 3) != (uint(int(e9) >> (e19 & 31)) & 3)) { u += ((uniforms[3].z % (u | 2)) / ((u | u) | 1)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (e19 >= (reversebits(e8))) { break; }
      [branch] if ((e0 & 3) != ((e14 | e7) & 3)) {
        e5 ^= (e16 >> (2170294831u & 31));
        e7 ^= ((e1 % (e0 | 2)) >= min(d, e18) ? uint(max(int(e1), int(e7))) : (id * e19));
      } else {
        { uint t = e2; e2 = e11; e11 = t; }
        e16 += i0;
        e7 ^= source[(v * 63181725u) % 42].w;
        d += ((uint(abs(int(i0)))) ^ 65u);
      }
    } else {
      [branch] if ((countbits(v)) >= uniforms[2].z) {
        e16 ^= e14;
        array[e17 & 3] = (b * uint(max(int(uniforms[3].z), int(e15))));
      } else {
        c = ((reversebits(e7)) % (7u | 2));
        a ^= d;
        [branch] if (((v ^ ((u & 3) != (uniforms[0].z & 3) ? i0 : uniforms[0].z)) & 1) == 0) { v += uint(max(int((v >> (i0 & 31))), int(max(v, 3026803023u)))); break; }
        e7 += (uniforms[0].z << (7u & 31));
      }
      [forcecase] switch (source[e3 % 42].y & 7) {
      case 1: {
        u ^= i0;
        e6 = id;
        break;
      }
      case 7: {
        e11 ^= ((uint(abs(int(b)))) | (e11 - e18));
        e9 ^= e17;
        break;
      }
      default: {
        { uint t = e6; e6 = e2; e2 = t; }
        array[uint(max(int(a), int(32u))) & 3] = min((int(uniforms[0].z) >= int(e3) ? e9 : e13), e10);
        break;
      }
      case 3: {
        v ^= ((firstbithigh(v)) + u);
        array[(e14 ^ 3496757290u) & 3] = e10;
        break;
      }
      case 5:
      case 4: {
        [branch] if ((v - i0) >= (uniforms[2].z / (377783758u | 1))) { break; }
        break;
      }
      }
    }
  } }
  b += (min(e12, e19) + (e10 ^ 2147483647u));
  u += uint(min(int((uniforms[1].z & uniforms[3].z)), int(641u)));
  [branch] if (int(min(e2, 2993761266u)) >= int(u)) {
    [forcecase] switch (v & 7) {
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        array[max(e9, e17) & 3] = v;
      } }
      break;
    }
    default: {
      [branch] if (int(uniforms[e18 & 3].w) >= int(e13)) {
        v += ((int(uniforms[2].z) < int(u) ? u : uniforms[2].z) < uniforms[3].z ? v : (uint(abs(int(v)))));
        v += (uint(int(v) >> (u & 31)) / (32u | 1));
        u ^= (((uint(max(int(uniforms[1].z), int(v))) ^ uint(max(int(uniforms[2].z), int(v)))) & 1) == 0 ? v : (v + u));
      } else {
        v ^= uint(max(int(max(v, v)), int(uniforms[uniforms[2].z & 3].w)));
        e7 = (array[u & 3] >= (int(e16) < int(e13) ? e4 : e16) ? (e9 | a) : e14);
        a = ((e18 << (u & 31)) << (e6 & 31));
        e15 = source[uniforms[2].z % 42].z;
      }
      [branch] if (int((int(e12) < int(e18) ? e12 : e10)) >= int(raw.Load((d & 63) * 4))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 2: {
      a = ((e19 >> (u & 31)) - 2u);
      break;
    }
    }
    e11 += (uint(abs(int((uniforms[3].z < e0 ? u : d)))));
  } else {
    e4 ^= max((firstbithigh(u)), (e16 % (u | 2)));
    [branch] if ((v & 1125790496u) >= (reversebits(u))) { c += min((e3 & v), e15); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    e2 ^= ((int(e15) >= int(e18) ? e4 : uniforms[2].z) ^ 5u);
  }
  v = source[uniforms[2].z % 42].x;
  [branch] if (uint(min(int(u), int(u))) >= max(v, 31u)) {
    u ^= max((u * 3154754590u), 16777215u);
    e10 += ((e17 / (d | 1)) & e18);
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
