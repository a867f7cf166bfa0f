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
  [branch] if ((countbits(b)) >= max(e6, u)) {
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
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      a += (e16 * (v - 781671217u));
      { uint t = e10; e10 = e5; e5 = t; }
      [branch] if (((a ^ 2603724077u) & 3) != (((e10 & 3) != (e16 & 3) ? e12 : e8) & 3)) { c = (max(c, 16u) % (b | 2)); continue; }
    } }
  }
  e0 ^= (uint(min(int(b), int(641u))) >> (3485929146u & 31));
  { precise uint t = (firstbitlow(((e4 & 3) != (e9 & 3) ? uniforms[2].z : u))); e18 = t; }
  { uint old; InterlockedMin(slots[id], (firstbithigh(e13)), old); d ^= old; }
  [branch] if ((v / (2128936555u | 1)) < u) {
    e6 = ((e3 & e12) >> (3254022671u & 31));
    e14 ^= (e14 * (e11 + 4294537419u));
    e5 ^= ((uint(max(int(e5), int(e5))) & 3) != (u & 3) ? (uniforms[1].z - e4) : (reversebits(e6)));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { precise uint t = ((e17 - e2) & 4211511428u); e0 += t; }
        c += ((e0 / (e18 | 1)) + 2222724368u);
      } }
    } }
  }
  e5 += uint(min(int((int(e0) >= int(e11) ? e4 : b)), int((e12 - e8))));
  [branch] if (uint(int(v) >> (u & 31)) < (uniforms[1].z / (v | 1))) {
    [branch] if ((uniforms[1].z / (1912509842u | 1)) >= uint(int(e4) >> (3273149563u & 31))) {
      e14 = e13;
    } else {
      [forcecase] switch (e10 & 7) {
      default:
      case 5: {
        array[b & 3] = (uint(abs(int((e12 - d)))));
        break;
      }
      case 4: {
        { precise uint t = e14; b += t; }
        break;
      }
      case 2: {
        v ^= ((u + 16777215u) - 2792606870u);
        e10 ^= uint(int(max(u, 16u)) >> ((e10 / (641u | 1)) & 31));
        break;
      }
      case 6: {
        array[e1 & 3] = array[d & 3];
        e19 = e14;
        break;
      }
      case 3: {
        e18 ^= (uint(int(e15) >> (3506947481u & 31)) + 3134665343u);
        array[(e4 - e6) & 3] = uint(min(int((a >> (e10 & 31))), int(uint(int(e2) >> (2147483648u & 31)))));
        break;
      }
      }
    }
    { uint t = c; c = e12; e12 = t; }
    { precise uint t = ((e12 << (u & 31)) | uniforms[e16 & 3].w); e19 = t; }
  }
  e8 ^= uniforms[1].z;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((uint(min(int(e14), int(u))) & 3) != ((e0 >> (e19 & 31)) & 3)) {
      v += (reversebits(max(u, uniforms[2].z)));
      { uint old; InterlockedMin(slots[id], (e12 << (255u & 31)), old); b ^= old; }
      [branch] if (uint(max(int(uniforms[1].z), int(u))) >= max(uniforms[0].z, u)) {
        e9 = min(d, 1136370198u);
        e7 ^= u;
      } else {
        e13 ^= ((countbits(u)) - 670625818u);
        array[(e3 | 3492235242u) & 3] = (e11 % ((e2 >= e1 ? i0 : e16) | 2));
        [branch] if (uniforms[e6 & 3].w >= (e15 | i0)) { e12 = array[e14 & 3]; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        v = uniforms[(uint(abs(int(i2)))) & 3].w;
        { precise uint t = ((firstbithigh(i1)) << (id & 31)); e5 += t; }
        [branch] if (int((countbits(e13))) < int((e9 % (a | 2)))) { { precise uint t = ((e16 - e4) % (32u | 2)); e15 ^= t; } break; }
        { precise uint t = ((id & 7) < 4 ? (e19 >> (2716733405u & 31)) : min(e18, 1511772085u)); d ^= t; }
      } }
      { precise uint t = ((e14 + 2987338508u) >> (1345082705u & 31)); e3 ^= t; }
      [branch] if (((e4 ^ ((e0 & 3) != (b & 3) ? e14 : e7)) & 1) == 0) {
        e16 += array[(int(u) >= int(e0) ? e18 : e8) & 3];
      } else {
        array[uint(min(int(e9), int(e4))) & 3] = e15;
      }
      [branch] if (((uniforms[3].z / (i1 | 1)) & 3) != ((uint(abs(int(v)))) & 3)) { continue; }
    } }
    [branch] if (uint(max(int(d), int(254627964u))) < (e5 * v)) {
      [branch] if (int(i0) < int((i0 << (i0 & 31)))) {
        v = min(uniforms[i0 & 3].w, (v + 255u));
        [branch] if (uint(int(e2) >> (e3 & 31)) < min(e8, e17)) { break; }
        v = (uniforms[i0 & 3].w & 16777215u);
        e7 += ((e1 | e19) << ((e12 | 0u) & 31));
      } else {
        [branch] if (int((uint(abs(int(v))))) < int((e12 * id))) { continue; }
        [branch] if (int(v) >= int((uniforms[2].z & u))) { e15 += ((e13 - e10) + e13); continue; }
        e0 += d;
      }
      [branch] if ((id & 7) < 4) { e16 += b; break; }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [forcecase] switch ((u | v) & 7) {
      case 1:
      case 6: {
        { uint t = d; d = e2; e2 = t; }
        break;
      }
      case 3: {
        e11 = (~(-e15));
        [branch] if (int((uniforms[3].z << (uniforms[0].z & 31))) >= int((i1 >> (i1 & 31)))) { break; }
        break;
      }
      case 5:
      case 4: {
        [branch] if (int(uint(min(int(e15), int(e14)))) < int(array[e2 & 3])) { break; }
        break;
      }
      }
      [forcecase] switch (e10 & 7) {
      case 0: {
        [branch] if (int((~uniforms[1].z)) < int(uint(max(int(i1), int(i0))))) { { uint old; InterlockedAdd(slots[id], (countbits(e11)), old); b ^= old; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e4 ^= array[array[e1 & 3] & 3];
        break;
      }
      default: {
        { uint old; InterlockedMax(slots[id], (reversebits(u)), old); a ^= old; }
        [branch] if (array[e11 & 3] < (e14 / (u | 1))) { array[uint(int(e2) >> (2776103423u & 31)) & 3] = (((e8 ^ (e4 / (e3 | 1))) & 1) == 0 ? e19 : (id << (32u & 31))); break; }
        break;
      }
      case 3: {
        u = (u << ((uniforms[1].z | u) & 31));
        { uint t = e15; e15 = e9; e9 = t; }
        break;
      }
      case 5: {
        [branch] if ((id & 3) != ((e8 - 1051251552u) & 3)) { break; }
        [branch] if (uniforms[0].z < uint(int(uniforms[2].z) >> (1u & 31))) { { precise uint t = (max(a, id) + uint(int(e16) >> (3u & 31))); e16 = t; } break; }
        break;
      }
      }
    } }
    [branch] if ((uint(int(v) >> (i0 & 31)) & 3) != ((countbits(i0)) & 3)) { continue; }
  } }
  [branch] if (((uniforms[0].z + 2059699088u) & 3) != (uint(int(e19) >> (1545504555u & 31)) & 3)) {
    [forcecase] switch (max(e13, v) & 7) {
    case 3:
    case 0: {
      a ^= ((e15 % (16u | 2)) + (uint(abs(int(a)))));
      break;
    }
    case 5:
    case 1: {
      e18 ^= min((b << (e16 & 31)), (e5 | 3320764003u));
      break;
    }
    default: {
      [branch] if (int(array[e15 & 3]) < int(e1)) {
        { uint t = e5; e5 = e2; e2 = t; }
      } else {
        e9 = ((d % (e7 | 2)) ^ e18);
        e6 ^= (uint(int(e19) >> (uniforms[2].z & 31)) << ((-e15) & 31));
        { precise uint t = ((b & e19) & uint(max(int(e11), int(e3)))); e12 = t; }
      }
      [branch] if (uniforms[3].z >= (v ^ 1636681329u)) {
        d += uniforms[uint(max(int(e6), int(e19))) & 3].w;
        u ^= u;
        { uint t = e6; e6 = e7; e7 = t; }
      } else {
        v += uint(min(int(v), int(31u)));
        { precise uint t = (((e1 * d) & 3) != ((firstbitlow(uniforms[3].z)) & 3) ? array[e9 & 3] : (~e7)); e2 ^= t; }
        d += ((u << (e16 & 31)) + (e4 % (e12 | 2)));
        { precise uint t = (array[e4 & 3] | e15); e19 = t; }
      }
      break;
    }
    case 4: {
      [branch] if (int(uniforms[d & 3].w) < int((reversebits(e13)))) { e12 += array[(e12 + 4294967295u) & 3]; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if ((((((uniforms[3].z ^ u) & 1) == 0 ? v : uniforms[2].z) ^ (uniforms[1].z + uniforms[1].z)) & 1) == 0) { array[(e12 % (id | 2)) & 3] = max(uint(int(e9) >> (0u & 31)), 1u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v += ((u - 3205431696u) % (uint(int(u) >> (64u & 31)) | 2));
    [branch] if (((~e11) & 3) != (id & 3)) {
      e13 ^= ((e1 / (1999597456u | 1)) & 3710394217u);
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        e4 ^= (c >> (e19 & 31));
        e15 = (firstbithigh((int(e10) < int(e17) ? b : e7)));
        [branch] if (((array[e3 & 3] ^ (id | 1540237246u)) & 1) == 0) { continue; }
        { precise uint t = ((e19 | b) | 7u); c ^= t; }
      } }
    }
  } else {
    { uint t = e13; e13 = e0; e0 = t; }
    [branch] if (int(e8) >= int(uint(min(int(uniforms[0].z), int(4037064523u))))) {
      v += uniforms[u & 3].w;
      { uint old; InterlockedCompareExchange(slots[id], uint(max(int(e1), int(e1))), e15, old); c ^= old; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { uint t = e12; e12 = e2; e2 = t; }
      } }
    }
  }
  [branch] if (((uint(min(int(e19), int(uniforms[3].z))) ^ (uniforms[0].z - c)) & 1) == 0) {
    [forcecase] switch (uint(int(v) >> (115685155u & 31)) & 7) {
    case 6:
    case 1:
    case 2: {
      { precise uint t = (((((e19 ^ e17) & 1) == 0 ? e8 : e17) & 3) != ((firstbithigh(u)) & 3) ? (a >> (344665231u & 31)) : uint(min(int(e11), int(e8)))); e6 = t; }
      break;
    }
    case 4: {
      c ^= max((b / (e16 | 1)), (uniforms[3].z % (e7 | 2)));
      break;
    }
    }
    e18 += min(uniforms[v & 3].w, d);
    e2 += ((v >> (e4 & 31)) * 271844280u);
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
