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
  e5 = uniforms[e18 & 3].w;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((i0 ^ (u >> (3373210124u & 31))) & 1) == 0) { c = array[e1 & 3]; continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((v + 2583114651u) & 3) != ((i0 % (uniforms[1].z | 2)) & 3)) {
      array[array[e17 & 3] & 3] = e12;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        e10 += ((e13 << (e13 & 31)) - 619240618u);
        array[e7 & 3] = ((id & 7) < 5 ? max(uniforms[0].z, e3) : i0);
      } }
    } else {
      e7 += e14;
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    e10 ^= array[max(e6, e4) & 3];
    u += (((u ^ (-u)) & 1) == 0 ? (u << (v & 31)) : (v << (i0 & 31)));
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    u += uniforms[(v + uniforms[1].z) & 3].w;
    a ^= b;
    array[(e0 % (e16 | 2)) & 3] = ((id & 7) < 3 ? v : (e1 << (a & 31)));
  } }
  { uint old; InterlockedCompareExchange(slots[id], (e11 - e19), (e5 / (3180483139u | 1)), old); c ^= old; }
  { uint t = e3; e3 = e5; e5 = t; }
  [forcecase] switch ((v < v ? v : u) & 7) {
  default:
  case 5:
  case 6: {
    [branch] if (int(e15) < int((e6 + e13))) {
      v += ((v & 2147483648u) * 2079484646u);
      [branch] if (int(((id & 7) < 1 ? b : e11)) < int(uint(max(int(uniforms[1].z), int(e1))))) {
        u += (countbits((u >> (uniforms[2].z & 31))));
        e3 = ((e13 + e16) >> (e7 & 31));
        array[max(e12, e11) & 3] = ((e17 | b) + u);
        u ^= uint(max(int(uint(max(int(u), int(1820920063u)))), int(2147483647u)));
      } else {
        e2 ^= ((e6 / (e10 | 1)) >> (4294967295u & 31));
        [branch] if (uniforms[0].z >= e11) { e7 = (((e2 ^ max(b, 64u)) & 1) == 0 ? uniforms[0].z : (e1 & e13)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e0 = (uint(max(int(e11), int(e5))) >= uint(max(int(e16), int(2553555754u))) ? uint(min(int(e5), int(e3))) : max(e7, 485995711u));
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        e14 = array[(e7 ^ 4142754770u) & 3];
        e0 ^= a;
        [branch] if (int(max(i0, 2742899641u)) < int(array[i0 & 3])) { array[max(e9, 2931273433u) & 3] = ((-e12) ^ 65535u); break; }
        e16 ^= e7;
      } }
      v ^= (uint(int(uniforms[1].z) >> (u & 31)) - 1759844653u);
      e2 = ((uniforms[3].z | 3057888772u) % (2460811249u | 2));
    }
    break;
  }
  }
  [branch] if (int((uniforms[0].z ^ u)) < int((uniforms[2].z * 3u))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch ((int(e8) < int(e12) ? u : e18) & 7) {
      case 1: {
        [branch] if (uint(min(int(uniforms[2].z), int(32u))) < u) { break; }
        break;
      }
      case 2:
      default: {
        array[(reversebits(e11)) & 3] = e6;
        e19 = max((e12 * 4294967280u), uint(max(int(e17), int(e0))));
        break;
      }
      case 7: {
        v += uniforms[uniforms[v & 3].w & 3].w;
        array[(e16 << (e6 & 31)) & 3] = ((((e19 ^ a) & 1) == 0 ? e6 : e9) / ((e17 + i0) | 1));
        break;
      }
      }
      u = uint(max(int(uint(int(u) >> (4294967295u & 31))), int((i0 & u))));
    } }
  } else {
    e18 = ((e7 / (2u | 1)) / (3565706257u | 1));
    e13 = (uint(max(int(v), int(e16))) >> (1316447511u & 31));
    [branch] if ((id & 7) < 2) {
      e9 += u;
      [branch] if (int((u << (v & 31))) < int(uniforms[v & 3].w)) {
        u = (uint(min(int(v), int(1032680412u))) - uniforms[1].z);
        u ^= uniforms[(u << (31u & 31)) & 3].w;
        e1 = uniforms[(c < e4 ? e12 : a) & 3].w;
        array[e14 & 3] = (int((d & e8)) < int((e15 % (4294967280u | 2))) ? (e9 % (e12 | 2)) : uint(min(int(e15), int(v))));
      } else {
        e12 = ((e4 ^ a) - u);
        u = (((u & 3) != (v & 3) ? v : uniforms[1].z) >> (2503434943u & 31));
      }
      e6 ^= array[(e15 & e13) & 3];
    }
    { uint old; InterlockedMax(slots[id], e11, old); a ^= old; }
  }
  e16 += ((e17 < id ? e16 : a) - 1110247297u);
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
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 39) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedOr(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[21], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 39) % 42];
  result[id] = r;
}
