cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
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
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [forcecase] switch ((u - 65535u) & 7) {
    case 0: {
      { precise uint t = d; e7 += t; }
      [branch] if ((max(e9, 2229256800u) & 3) != ((~v) & 3)) {
        e10 += (e11 << (843120680u & 31));
        e3 = uint(min(int((e17 * e16)), int(uint(max(int(e15), int(e1))))));
      } else {
        e7 ^= (((e3 << (v & 31)) & 3) != (uint(int(uniforms[3].z) >> (e16 & 31)) & 3) ? (id & e17) : (e18 + e2));
        e12 = (array[e11 & 3] >= array[e9 & 3] ? (e3 & e2) : c);
      }
      break;
    }
    case 3: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        e12 = ((e13 >> (i1 & 31)) << ((a - e13) & 31));
        { precise uint t = array[(b / (e4 | 1)) & 3]; e2 ^= t; }
        { precise uint t = uint(min(int((e5 + id)), int(uint(int(uniforms[2].z) >> (e17 & 31))))); e19 += t; }
        e4 += ((e19 % (e10 | 2)) << (array[e9 & 3] & 31));
      } }
      break;
    }
    }
    [branch] if (int(uint(min(int(e18), int(uniforms[1].z)))) >= int((e4 ^ 32u))) { break; }
    b = min((e17 << (e5 & 31)), 3863941081u);
    [branch] if (uniforms[e2 & 3].w >= (firstbitlow(e10))) {
      [branch] if ((((e7 ^ i0) ^ a) & 1) == 0) { { precise uint t = (uint(int(e9) >> (e7 & 31)) >> (e18 & 31)); e4 ^= t; } continue; }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { precise uint t = ((u | 643278944u) / ((e9 << (2147483648u & 31)) | 1)); e10 += t; }
    { precise uint t = e3; c = t; }
  } }
  a ^= min(array[e13 & 3], 65u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((i0 >= v ? i0 : i0)) >= int(i0)) { continue; }
    array[max(i0, e12) & 3] = ((e17 + e2) | ((a & 3) != (d & 3) ? e7 : e5));
    [branch] if (((e6 & 3) != (e0 & 3) ? e13 : e3) >= id) { e4 = (array[c & 3] - (countbits(e16))); continue; }
    v += ((u % (uniforms[1].z | 2)) + 1829377105u);
  } }
  e5 ^= uint(int((u >> (e16 & 31))) >> (16u & 31));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((((e19 << (e14 & 31)) ^ (v >> (255u & 31))) & 1) == 0) {
      { precise uint t = (array[b & 3] & e0); b += t; }
      [branch] if (uniforms[v & 3].w < (uniforms[1].z & v)) { { uint t = e3; e3 = e6; e6 = t; } break; }
    }
    e12 += e12;
  } }
  { uint t = e10; e10 = e13; e13 = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    v = uint(max(int((countbits(v))), int((uniforms[0].z % (2829917411u | 2)))));
    [branch] if (((a * e4) & 3) != ((e4 % (64u | 2)) & 3)) { e6 ^= (uint(min(int(e7), int(1195110619u))) >> (4053450235u & 31)); break; }
  } }
  e0 ^= (max(e1, 1315800717u) << ((uint(abs(int(d)))) & 31));
  [branch] if ((u & 3) != (uint(int(v) >> (u & 31)) & 3)) {
    { precise uint t = array[uint(0.75) & 3]; e12 += t; }
    { precise uint t = e6; e19 = t; }
    [forcecase] switch ((v | v) & 7) {
    case 2: {
      { precise uint t = ((array[e9 & 3] & 3) != (e16 & 3) ? ((e13 & 3) != (e5 & 3) ? v : e0) : (e13 | 1859985159u)); e11 ^= t; }
      break;
    }
    case 1: {
      array[e2 & 3] = e17;
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((b | e0)) < int(e6)) { e13 += (uint(min(int(c), int(64u))) << (uint(int(e8) >> (65535u & 31)) & 31)); break; }
        { uint t = e13; e13 = e19; e19 = t; }
        { precise uint t = e10; e0 ^= t; }
        { precise uint t = e3; a += t; }
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v ^= i1;
        e10 ^= e7;
        [branch] if ((min(i0, u) & 3) != ((uniforms[0].z + 16777215u) & 3)) { break; }
        e7 = uniforms[(((e10 ^ e6) & 1) == 0 ? e0 : u) & 3].w;
      } }
      [branch] if (((e2 ^ i0) & 1) == 0) { e18 += e10; continue; }
    } }
  }
  [forcecase] switch (v & 7) {
  case 1:
  case 2: {
    [branch] if ((v & 3) != (u & 3)) { e18 = uint(min(int((b / (3516832521u | 1))), int((firstbitlow(e19))))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 7: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((((i0 >> (e1 & 31)) ^ (i0 >> (2708058766u & 31))) & 1) == 0) {
        v += (uniforms[i0 & 3].w * (v < u ? u : i0));
        e18 = (e15 - 4294967295u);
      } else {
        e11 += (uint(int(c) >> (e10 & 31)) / (4294967280u | 1));
        [branch] if (min(u, v) >= (reversebits(uniforms[0].z))) { continue; }
        [branch] if ((e19 & 3) != ((e11 - 16777215u) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e10 += (firstbitlow((e6 & e15)));
      }
      e15 ^= (e14 & array[id & 3]);
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b = min((u ^ a), 92949801u);
        [branch] if ((reversebits(i1)) < (v & 3156892545u)) { e14 = id; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } }
    [branch] if (min(e14, 31u) < e0) {
      [branch] if (int((~u)) >= int((v ^ uniforms[0].z))) {
        e16 += v;
        { precise uint t = e14; e6 = t; }
      } else {
        e2 ^= uniforms[(e6 << (1651284847u & 31)) & 3].w;
        { uint t = e5; e5 = e4; e4 = t; }
        e7 = array[min(e0, e7) & 3];
        e6 += ((e7 / (e8 | 1)) - (e5 << (812640669u & 31)));
      }
    } else {
      array[max(e14, e16) & 3] = uniforms[3].z;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        e7 += uint(int((c << (e7 & 31))) >> (7u & 31));
        e1 += e1;
      } }
    }
    break;
  }
  }
  { uint t = e1; e1 = e16; e16 = t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    u += (uint(abs(int((-v)))));
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      v ^= uint(int((v % (u | 2))) >> (u & 31));
      [branch] if (int((i1 | i1)) >= int((i0 * 65u))) { { uint t = e19; e19 = e3; e3 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (uniforms[u & 3].w >= (i1 | u)) { break; }
    } }
    [branch] if ((((i0 & 2430944914u) ^ uint(max(int(i0), int(16777215u)))) & 1) == 0) { array[min(id, 3679515831u) & 3] = uint(min(int((e2 * e6)), int(array[e1 & 3]))); break; }
  } }
  [branch] if ((u / (uniforms[0].z | 1)) < (uniforms[0].z << (v & 31))) {
    [branch] if (((((id & 7) < 4 ? e5 : e11) ^ (-e7)) & 1) == 0) { v = min(((v & 3) != (v & 3) ? uniforms[2].z : v), 65u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { precise uint t = uint(max(int((e3 / (4294967295u | 1))), int(e0))); a ^= t; }
    [branch] if (int(uniforms[2].z) < int(uniforms[2].z)) {
      e15 += uint(int((u | e6)) >> (2164593259u & 31));
      e8 = uint(int((e16 + 3388126704u)) >> (2117298104u & 31));
    } else {
      e12 ^= e3;
      e14 = ((e16 * d) * uniforms[d & 3].w);
      [branch] if (((uint(min(int(e6), int(e11))) ^ uint(max(int(e19), int(e15)))) & 1) == 0) {
        { precise uint t = (e17 / ((firstbithigh(c)) | 1)); d ^= t; }
        array[(v >> (2634210342u & 31)) & 3] = (uint(max(int(u), int(e15))) - 65u);
      }
    }
    { precise uint t = uniforms[2].z; e0 = t; }
  } else {
    e8 ^= (uint(int(id) >> (2171861217u & 31)) << (494958796u & 31));
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 41) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 28) % 42];
  result[id] = r;
}
