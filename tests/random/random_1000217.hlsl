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
  { uint t = e17; e17 = d; d = t; }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((((d >= e18 ? e9 : e16) ^ array[e5 & 3]) & 1) == 0) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((uint(max(int(e0), int(e0))) ^ (u + e6)) & 1) == 0) { break; }
    v = ((i0 & uniforms[1].z) % ((v & 255u) | 2));
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch ((e0 >> (5u & 31)) & 7) {
    case 1:
    default: {
      [branch] if (int(max(e0, e10)) >= int((((e12 ^ e7) & 1) == 0 ? e17 : e10))) { break; }
      [forcecase] switch ((firstbitlow(u)) & 7) {
      default: {
        e14 += e2;
        break;
      }
      case 2: {
        e14 = (uint(abs(int(e15))));
        e5 = (typed[e17 & 63] - (e4 << (e12 & 31)));
        break;
      }
      case 3: {
        [branch] if (uint(int(id) >> (255u & 31)) >= (e9 | 1112125763u)) { v += source[min(v, v) % 42].z; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(e18 % (u | 2)) & 3] = (uint(max(int(v), int(3749300833u))) | uint(min(int(e14), int(e13))));
        break;
      }
      }
      break;
    }
    case 6:
    case 2: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        e12 += (e16 - 32u);
        d += e13;
      } }
      [branch] if (d < uniforms[e12 & 3].w) {
        [branch] if ((e18 * d) >= (e7 & e18)) { break; }
        array[(e15 & 1025511632u) & 3] = e0;
        [branch] if ((((e0 < e2 ? e6 : e14) ^ (((e6 ^ e16) & 1) == 0 ? d : e6)) & 1) == 0) { break; }
        e16 += raw.Load((e13 & 63) * 4);
      } else {
        d ^= uint(min(int((firstbitlow(e14))), int(e4)));
        [branch] if (int((uint(abs(int(e2))))) >= int(array[b & 3])) { u ^= (uniforms[1].z & (uint(abs(int(v))))); break; }
        [branch] if (int(typed[e0 & 63]) < int(((a & 3) != (e13 & 3) ? e10 : e17))) { break; }
        e18 = ((uint(min(int(e7), int(1259683113u))) & 3) != ((e15 < e13 ? c : id) & 3) ? uint(int(e11) >> (e13 & 31)) : max(e9, 3930178408u));
      }
      break;
    }
    }
  } }
  e1 = (uint(max(int(e9), int(e13))) << (1606898196u & 31));
  d = (e6 - source[e18 % 42].y);
  e17 += (-array[e6 & 3]);
  [forcecase] switch ((v << (d & 31)) & 7) {
  case 2: {
    u += uniforms[(u & u) & 3].w;
    e3 = (((u + 0u) & 3) != (min(e19, 1799265534u) & 3) ? (e18 << (uniforms[0].z & 31)) : (e3 >> (e14 & 31)));
    break;
  }
  case 5: {
    [branch] if ((id & 7) < 5) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  e13 ^= (int((e8 >> (5u & 31))) >= int(c) ? uint(int(e3) >> (id & 31)) : e2);
  u ^= source[v % 42].y;
  e0 = b;
  e2 ^= e13;
  [forcecase] switch ((e4 * e16) & 7) {
  case 1: {
    e4 ^= ((v | e6) * 2497485872u);
    break;
  }
  default: {
    e17 += uniforms[uint(max(int(c), int(e16))) & 3].w;
    u += u;
    break;
  }
  case 0: {
    [branch] if (int((e10 + a)) < int(typed[e5 & 63])) {
      array[(b + d) & 3] = e9;
      { uint t = e7; e7 = e14; e14 = t; }
      e6 ^= ((u / (uniforms[3].z | 1)) ^ (e14 & e10));
      e18 = ((c / (2587896421u | 1)) * uint(int(e15) >> (31u & 31)));
    } else {
      e7 = max(e7, 4037387986u);
      e9 = (array[id & 3] / (7u | 1));
    }
    e4 ^= ((a + e7) ^ 2663528029u);
    break;
  }
  }
  [branch] if ((countbits(v)) < (uniforms[3].z % (2624548218u | 2))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((array[e19 & 3] ^ uint(int(e8) >> (1740349936u & 31))) & 1) == 0) { e15 ^= e16; break; }
      [branch] if (e4 < uniforms[e12 & 3].w) { v ^= ((firstbithigh(uniforms[0].z)) / (uint(min(int(u), int(v))) | 1)); continue; }
      b += max(e15, (e6 ^ 0u));
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        e15 += b;
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (((-i1) & 3) != (v & 3)) { v += ((-v) >> (u & 31)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((uint(max(int(b), int(e13))) ^ array[u & 3]) & 1) == 0) { continue; }
        e12 ^= ((e19 & uniforms[1].z) / (e10 | 1));
      } }
    } }
    e9 += ((countbits(e16)) < uint(max(int(e16), int(e4))) ? e5 : (e11 / (a | 1)));
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((i0 / (u | 1)) < uniforms[3].z) {
      v ^= uniforms[2].z;
      e0 ^= e18;
      u += (((u >> (u & 31)) & 3) != ((countbits(u)) & 3) ? (i0 >= uniforms[1].z ? i0 : i0) : uniforms[1].z);
      [branch] if ((uint(abs(int(u)))) >= v) {
        [branch] if ((u & 3) != ((uniforms[3].z | uniforms[3].z) & 3)) { break; }
        [branch] if (int((e1 % (1090164657u | 2))) < int(min(e13, 2147483647u))) { v = (countbits((i0 % (v | 2)))); continue; }
      }
    }
  } }
  b ^= ((id + 3911133079u) & (e6 - e1));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
