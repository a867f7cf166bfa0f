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
  { precise uint t = (uint(min(int(e4), int(e1))) & min(e14, d)); e18 += t; }
  [branch] if (int(uniforms[1].z) >= int((uniforms[0].z % (v | 2)))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      e9 ^= array[e7 & 3];
      [branch] if ((e18 ^ e8) < e3) {
        e5 += e7;
        e18 = (uint(min(int(e4), int(b))) + (b ^ e19));
        e7 += (~(e18 % (u | 2)));
      } else {
        e10 = ((uniforms[3].z | 64u) / ((~e9) | 1));
        [branch] if ((id / (e5 | 1)) < (e17 - 3645645423u)) { array[i0 & 3] = (-min(id, e1)); continue; }
        { uint t = e4; e4 = e10; e10 = t; }
      }
      { precise uint t = ((firstbithigh(e0)) | 2390686766u); e17 ^= t; }
      array[i0 & 3] = max(max(e2, 4052012388u), e4);
    } }
  } else {
    [branch] if (((uint(max(int(u), int(v))) ^ (uniforms[0].z & uniforms[2].z)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = uint(min(int(e16), int(5u))); e12 = t; }
        { precise uint t = ((e10 / (e8 | 1)) & 65u); e9 += t; }
      } }
    }
    e12 = ((int(e6) < int(e6) ? b : e12) < u ? e2 : (firstbithigh(e16)));
  }
  [branch] if ((c < e2 ? uniforms[1].z : e14) < array[e6 & 3]) {
    { precise uint t = d; e1 += t; }
    array[(e19 >> (e9 & 31)) & 3] = ((~e11) << (id & 31));
  }
  [branch] if (int((int(u) >= int(c) ? v : uniforms[2].z)) >= int((reversebits(e11)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = ((((u ^ e6) & 1) == 0 ? e8 : uniforms[1].z) * 255u); e10 += t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b = ((e11 ^ 2348692224u) & (uint(abs(int(e0)))));
  } }
  [branch] if (int((countbits(e13))) < int((reversebits(v)))) {
    [forcecase] switch ((v + u) & 7) {
    case 7:
    case 0: {
      [branch] if ((((u << (4044399575u & 31)) ^ max(e4, 4294967280u)) & 1) == 0) { e3 += ((id & 7) < 3 ? (e8 & e3) : e1); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      [branch] if ((uint(abs(int(u)))) >= max(uniforms[1].z, uniforms[0].z)) {
        e9 += (uint(int(e5) >> (d & 31)) / (3103723012u | 1));
        e15 ^= uint(min(int((e6 | 31u)), int((u - e7))));
      }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((int(d) < int(e18) ? e11 : e0)) >= int((e3 % (e11 | 2)))) { { uint t = e11; e11 = c; c = t; } break; }
      [branch] if (((c << (32u & 31)) & 3) != ((reversebits(b)) & 3)) { { precise uint t = ((int(e3) < int(e7) ? a : e4) << (64u & 31)); e6 += t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 6) {
        v ^= (uniforms[i0 & 3].w - (uniforms[3].z << (2147483647u & 31)));
      } else {
        e17 = (uint(max(int(e19), int(3887696208u))) % (2484254943u | 2));
        e19 ^= e6;
        d += (uint(min(int(e7), int(e2))) << (3448756095u & 31));
        e11 = (d / (e17 | 1));
      }
      [branch] if (int((((u ^ i0) & 1) == 0 ? u : uniforms[1].z)) < int((uniforms[2].z + uniforms[2].z))) { break; }
    } }
    e17 ^= e16;
  } else {
    [branch] if ((firstbitlow(e0)) < (e18 ^ e6)) {
      b = (uint(max(int(u), int(a))) + (v << (b & 31)));
      [branch] if ((id & 7) < 6) {
        { precise uint t = ((e18 << (a & 31)) - (e15 % (3851922303u | 2))); e6 += t; }
        { precise uint t = ((id & 7) < 5 ? e3 : (e19 ^ e7)); e5 += t; }
      }
      [forcecase] switch (e4 & 7) {
      case 2: {
        e6 = max((~a), 16u);
        break;
      }
      case 7: {
        [branch] if (int((firstbithigh(e2))) < int(max(e13, 64u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += ((a / (u | 1)) / (948218940u | 1));
        break;
      }
      }
      [branch] if (int((uniforms[2].z ^ d)) >= int(e2)) {
        array[(v * e12) & 3] = e8;
      }
    }
    e12 ^= ((uniforms[0].z >> (e17 & 31)) * (e11 / (v | 1)));
    e18 = ((uniforms[0].z + 3117135254u) / (16777215u | 1));
  }
  [branch] if (v < (u - 255u)) {
    { precise uint t = u; e10 ^= t; }
    { precise uint t = ((d * e9) + 1301048331u); e16 = t; }
    [forcecase] switch ((uniforms[1].z | u) & 7) {
    case 2:
    case 7: {
      u = ((u - uniforms[1].z) & 16u);
      break;
    }
    default:
    case 3:
    case 5: {
      { precise uint t = (e6 & 1033686076u); e16 = t; }
      break;
    }
    case 4: {
      c ^= ((a + u) | 223811037u);
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (((firstbithigh(e2)) & 3) != (e4 & 3)) { v ^= uint(min(int((u / (65535u | 1))), int(uniforms[v & 3].w))); continue; }
        { precise uint t = min((countbits(b)), 1140558812u); e15 = t; }
      } }
    } }
  } else {
    [branch] if (int(uniforms[0].z) >= int((d >> (v & 31)))) {
      d ^= e14;
      e8 += uint(int((e19 << (1189950968u & 31))) >> ((u * 3831371123u) & 31));
    }
    v ^= (~u);
  }
  [branch] if (((uint(max(int(e4), int(64u))) ^ (e15 & e10)) & 1) == 0) {
    e2 = (e10 >> ((e7 | 3414256338u) & 31));
  }
  { precise uint t = ((b >> (e19 & 31)) / (2147483648u | 1)); e9 = t; }
  [branch] if ((uint(max(int(u), int(uniforms[3].z))) & 3) != ((v - v) & 3)) {
    e7 ^= uint(int((e19 + 2196104418u)) >> (c & 31));
    [branch] if (uint(min(int(u), int(793106766u))) < (v + 65u)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        e12 ^= (~(e17 / (1771649119u | 1)));
        array[uint(min(int(e16), int(e10))) & 3] = ((int(e5) < int(uniforms[1].z) ? c : a) >= ((id & 7) < 1 ? uniforms[2].z : e15) ? (e8 - e3) : (countbits(e10)));
        [branch] if (((uniforms[uniforms[3].z & 3].w ^ uniforms[u & 3].w) & 1) == 0) { e5 ^= (min(e13, e12) / (array[e11 & 3] | 1)); break; }
      } }
      [branch] if (uniforms[2].z >= v) { e7 += (e7 ^ (v | v)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[min(c, 7u) & 3] = uint(max(int(b), int(e6)));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        e13 ^= e7;
        e18 += array[(~e2) & 3];
        array[e3 & 3] = uint(max(int((e7 | 32u)), int((-e2))));
      } }
    }
    [branch] if ((id & 7) < 1) {
      e7 += ((e3 * e9) / (0u | 1));
      { precise uint t = (reversebits((e16 % (id | 2)))); e11 ^= t; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(uniforms[i0 & 3].w) >= int(uniforms[uniforms[3].z & 3].w)) { { precise uint t = e4; e2 = t; } break; }
      } }
      [branch] if ((e4 ^ e12) >= uint(int(e1) >> (5281225u & 31))) {
        { precise uint t = (-uint(int(e17) >> (e15 & 31))); a ^= t; }
        { uint t = e7; e7 = e9; e9 = t; }
        a = max(min(e10, e12), e10);
      } else {
        e6 = (~uint(max(int(id), int(a))));
        e19 = max((uint(abs(int(e8)))), (e3 ^ 3601617353u));
        [branch] if (int(e1) >= int((e17 % (4086575030u | 2)))) { e3 += max(v, 0u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[e10 & 3] = (min(e10, e19) * e18);
      }
    } else {
      { precise uint t = (uint(abs(int(e6)))); e19 ^= t; }
      e2 ^= ((e1 >= id ? a : e13) & min(e4, 1441540144u));
    }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((d * c) & 3) != ((e2 * e5) & 3)) { { precise uint t = e7; e16 += t; } break; }
  } }
  e15 += uint(int(array[uniforms[0].z & 3]) >> (uint(min(int(id), int(e13))) & 31));
  array[(uniforms[0].z | 618042295u) & 3] = ((e13 ^ 2423221469u) ^ u);
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 20) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 14) % 42];
  result[id] = r;
}
