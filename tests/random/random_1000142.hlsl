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
  e10 ^= uint(int((e2 & 384208642u)) >> ((e14 & e6) & 31));
  e6 ^= (firstbitlow(e11));
  e12 = e19;
  [branch] if ((min(v, e9) & 3) != ((int(v) >= int(b) ? e16 : e2) & 3)) {
    [branch] if ((id & 7) < 4) {
      [forcecase] switch ((~e14) & 7) {
      case 1: {
        [branch] if (int((u + 2147483648u)) < int((u >> (665021704u & 31)))) { array[max(e8, 2151049846u) & 3] = u; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e15 ^= (firstbithigh(u));
        break;
      }
      case 3: {
        v = uint(min(int((u * u)), int(858093463u)));
        break;
      }
      case 7: {
        u = v;
        { uint t = e19; e19 = e7; e7 = t; }
        break;
      }
      case 4: {
        e14 += (max(e4, c) - 0u);
        v += uniforms[(uniforms[2].z << (2147483647u & 31)) & 3].w;
        break;
      }
      }
      [branch] if ((id & 7) < 3) {
        { precise uint t = (e14 ^ 1570212523u); d = t; }
        e9 = uint(min(int((v * e10)), int((-e8))));
      } else {
        b ^= typed[(e13 - e17) & 63];
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (int((int(e19) >= int(e11) ? e19 : e19)) < int((e18 < u ? uniforms[2].z : e16))) { { precise uint t = min(uint(max(int(e19), int(e5))), 1114222264u); e0 += t; } continue; }
        e15 ^= max((~e17), 3731596592u);
        { uint t = e17; e17 = e14; e14 = t; }
        { precise uint t = (int((i0 / (e4 | 1))) < int(a) ? (e7 >> (i0 & 31)) : uint(min(int(a), int(3u)))); e17 = t; }
      } }
    } else {
      v ^= v;
      e14 += array[(firstbithigh(e9)) & 3];
      array[(u & 610626584u) & 3] = e2;
    }
    { uint t = e0; e0 = e11; e11 = t; }
    [branch] if ((id & 7) < 1) {
      a ^= (uint(int(e9) >> (e14 & 31)) >> (3907692112u & 31));
      array[uint(int(e1) >> (e6 & 31)) & 3] = (min(b, 1u) << ((id & e17) & 31));
      [forcecase] switch ((firstbitlow(u)) & 7) {
      case 6: {
        e1 += ((e7 >> (e5 & 31)) | uint(int(e19) >> (e15 & 31)));
        break;
      }
      case 2: {
        array[(e8 & d) & 3] = (uint(abs(int(uint(max(int(id), int(e18)))))));
        e16 += (~(e9 % (891496951u | 2)));
        break;
      }
      }
      { precise uint t = v; e9 = t; }
    } else {
      [branch] if (int(source[e15 % 42].x) >= int(typed[e9 & 63])) {
        { precise uint t = uint((float(int(uniforms[0].z)) * float(int(e3)) + float(int(d)))); e10 = t; }
      } else {
        array[e13 & 3] = uniforms[0].z;
        [branch] if ((countbits(u)) < (u / (u | 1))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e3 += ((e11 % (1240125151u | 2)) * 2u);
        { uint t = e6; e6 = c; c = t; }
      }
      u = uniforms[1].z;
    }
  }
  [branch] if (int(uint(max(int(e2), int(3778021342u)))) < int(uint(int(e1) >> (u & 31)))) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if (int(raw.Load((e3 & 63) * 4)) < int(((d & 3) != (uniforms[2].z & 3) ? e1 : e4))) { e6 = uniforms[2].z; continue; }
        e18 ^= (d / ((e5 | e15) | 1));
      } }
      e5 += (uniforms[e1 & 3].w << ((e15 | 543806761u) & 31));
      [branch] if (uint(int(e15) >> (95143207u & 31)) >= uint(int(e3) >> (e7 & 31))) { continue; }
      e1 ^= min(max(c, e2), e15);
    } }
    [branch] if (int((a * e2)) >= int(e11)) {
      { precise uint t = ((v & e6) ^ (uniforms[0].z << (277966264u & 31))); e14 ^= t; }
      [branch] if ((e1 / (e3 | 1)) < (e19 % (uniforms[3].z | 2))) {
        array[(e18 % (e9 | 2)) & 3] = min(uint(max(int(e19), int(2147483647u))), (-a));
        e5 += e6;
        [branch] if (int(c) < int((e1 + e16))) { { precise uint t = ((-e6) * uint(max(int(v), int(2157344993u)))); e7 ^= t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e2 ^= e17;
      } else {
        e16 ^= (a | 549777532u);
        e10 = (~(int(e19) < int(e0) ? v : u));
      }
      { precise uint t = ((uniforms[2].z * 3046479121u) & (c << (u & 31))); e0 = t; }
    } else {
      array[e8 & 3] = min((e15 + e14), 1738632594u);
      u ^= uint(max(int(uint(min(int(uniforms[3].z), int(v)))), int(uniforms[0].z)));
    }
  } else {
    c ^= ((a & c) - 64u);
    [branch] if (int((e6 ^ 2731618559u)) >= int(((e1 & 3) != (e15 & 3) ? e3 : e9))) {
      { uint t = e2; e2 = e18; e18 = t; }
      [branch] if (int(uint(min(int(e6), int(e3)))) >= int(e2)) {
        array[(e17 * 1u) & 3] = uint(min(int((e5 % (d | 2))), int((e1 + e17))));
        { precise uint t = uniforms[(e0 | 3u) & 3].w; e10 ^= t; }
        [branch] if (e18 < (e13 - e8)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { uint t = e12; e12 = e5; e5 = t; }
        e14 = ((e0 & a) << (2277734899u & 31));
        d ^= uint(max(int((((e17 ^ e6) & 1) == 0 ? e13 : e10)), int(64u)));
        e16 += array[(~e9) & 3];
      }
    } else {
      [branch] if ((u + 65u) >= (uniforms[2].z / (u | 1))) {
        { precise uint t = ((d | e10) >> (16777215u & 31)); e14 ^= t; }
      } else {
        e2 += (((e0 & 3) != (e8 & 3) ? e16 : e10) | 684544383u);
        e12 = source[(b ^ 2147483647u) % 42].x;
        u += ((uniforms[3].z % (2834272236u | 2)) ^ (reversebits(uniforms[2].z)));
        [branch] if ((((e0 + e3) ^ (e12 ^ 1096845966u)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
    u += uniforms[(uniforms[0].z & u) & 3].w;
  }
  { precise uint t = e18; e2 += t; }
  a += (uint(abs(int((uniforms[2].z < e7 ? e0 : b)))));
  v += uint(int((u % (v | 2))) >> ((uniforms[3].z & 3568729623u) & 31));
  e8 += (int(e14) >= int((int(e11) >= int(e18) ? e16 : e2)) ? (b * 1597320379u) : typed[u & 63]);
  e4 = ((~u) < e5 ? (e4 + e6) : uint(min(int(a), int(1248916056u))));
  e15 = array[(a / (7u | 1)) & 3];
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch (i0 & 7) {
    case 2:
    case 0:
    case 4: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        e15 += uint(max(int(min(e8, i0)), int((e2 << (2977855671u & 31)))));
      } }
      break;
    }
    case 6: {
      [forcecase] switch (e14 & 7) {
      default: {
        e5 += ((e3 / (244581083u | 1)) / ((i0 + 3462105703u) | 1));
        break;
      }
      case 3:
      case 4: {
        [branch] if (int((i0 ^ 4125297830u)) < int((u / (u | 1)))) { e9 += uint(max(int(e9), int(3206190534u))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        e10 = ((firstbitlow(e3)) * 1341776340u);
        break;
      }
      }
      { precise uint t = i0; e3 += t; }
      break;
    }
    default: {
      e11 = (max(e18, e15) & e15);
      c += uniforms[(e16 << (7u & 31)) & 3].w;
      break;
    }
    }
  } }
  u = ((v ^ 16u) << ((v >= uniforms[1].z ? v : u) & 31));
  [forcecase] switch (e9 & 7) {
  case 3:
  case 6: {
    [branch] if (uint(max(int(u), int(1u))) < (e8 * b)) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (int(uniforms[2].z) < int(array[e1 & 3])) { c ^= uint(max(int((reversebits(e10))), int(array[i0 & 3]))); break; }
        { precise uint t = e18; e19 ^= t; }
        a = uint(max(int(uint(int(e6) >> (255u & 31))), int((e8 + 1574393559u))));
        [branch] if (((max(e5, 385836334u) ^ (e11 << (e5 & 31))) & 1) == 0) { break; }
      } }
      array[uint(max(int(v), int(1347431947u))) & 3] = (firstbithigh(uint(int(u) >> (e18 & 31))));
    }
    break;
  }
  default: {
    e8 = (e3 - 3u);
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
  r.y += exchange[(id + 18) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 30) % 42];
  result[id] = r;
}
