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
  e17 = e0;
  e1 += (e2 - (e8 << (428634321u & 31)));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((max(e9, 2229256800u) & 3) != ((~v) & 3)) {
      e10 += (e11 << (843120680u & 31));
      e3 = uint(min(int((e17 * e16)), int(uint(max(int(e15), int(e1))))));
    } else {
      [branch] if ((((b & 3) != (e15 & 3) ? e1 : e10) & 3) != (e10 & 3)) {
        u += (-uint(min(int(i0), int(uniforms[1].z))));
        [branch] if ((e5 >= a ? v : c) >= (e2 * c)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = uint(int(double(int(e8)))); e6 ^= t; }
        { uint t = b; b = e9; e9 = t; }
      }
      [branch] if ((id & 7) < 6) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    array[uint(max(int(d), int(e8))) & 3] = (min(e19, i0) & 32u);
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if ((uniforms[v & 3].w & 3) != (uint(min(int(i0), int(1u))) & 3)) {
        d ^= ((countbits(e9)) << (id & 31));
        [branch] if ((((e0 / (e15 | 1)) ^ max(c, 1529445919u)) & 1) == 0) { break; }
        u ^= ((i0 - i1) % ((firstbithigh(u)) | 2));
        [branch] if (int((e17 - e5)) >= int((e18 * 15664878u))) { { precise uint t = e12; e18 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if ((uint(int(i0) >> (i1 & 31)) & 3) != (i0 & 3)) {
        { precise uint t = ((e7 ^ e5) & 31u); b ^= t; }
      }
      [branch] if ((id & 7) < 5) { array[(e9 << (2147483648u & 31)) & 3] = ((~c) << (65535u & 31)); continue; }
    } }
    [branch] if (int(max(e11, e13)) < int((firstbithigh(u)))) { { uint t = e13; e13 = e0; e0 = t; } continue; }
  } }
  [branch] if (uint(max(int(v), int(3891998518u))) >= (v ^ 1826797717u)) {
    v ^= v;
  } else {
    e5 = e17;
    e2 += min((e2 & d), (e17 % (686244848u | 2)));
    [branch] if (int((firstbitlow(u))) < int((v & 2788378196u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [branch] if ((e6 % (5u | 2)) >= e13) {
    e3 = (uint(abs(int((e7 ^ v)))));
    [branch] if ((v >> (uniforms[2].z & 31)) < uint(int(u) >> (3925660471u & 31))) {
      { precise uint t = ((e3 / (2148679080u | 1)) - 269773336u); e14 += t; }
    } else {
      e13 += (e3 ^ 255u);
      e9 += b;
      e0 = ((e2 - e13) * e2);
      [branch] if (((v ^ (v & u)) & 1) == 0) {
        e10 ^= ((firstbitlow(e5)) - uint(max(int(e12), int(2635218704u))));
        b ^= ((id & 7) < 2 ? e6 : max(e18, e7));
        { precise uint t = uint(min(int(max(e1, 65535u)), int(32u))); e12 ^= t; }
      }
    }
    [branch] if (int((((v ^ u) & 1) == 0 ? uniforms[1].z : uniforms[2].z)) < int((~uniforms[0].z))) {
      { precise uint t = (-(e13 >> (2695440824u & 31))); e8 += t; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = ((e12 % (e19 | 2)) % (e6 | 2)); e19 = t; }
        array[uint(min(int(b), int(e9))) & 3] = ((e2 >> (e9 & 31)) % ((int(u) < int(e8) ? e7 : e0) | 2));
        e8 = v;
        { precise uint t = e13; e9 += t; }
      } }
    }
    array[(e18 % (4085114935u | 2)) & 3] = (uint(int(c) >> (956055843u & 31)) - 439273151u);
  }
  e8 ^= e13;
  [branch] if (int(uint(max(int(uniforms[2].z), int(1726900902u)))) >= int((uniforms[2].z ^ v))) {
    [branch] if (int((uniforms[2].z ^ 16777215u)) < int(v)) { { uint t = e19; e19 = e3; e3 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  { precise uint t = ((e9 * d) | uint(max(int(e17), int(868052198u)))); e9 += t; }
  [forcecase] switch ((uniforms[0].z + v) & 7) {
  case 7:
  case 5: {
    array[array[e12 & 3] & 3] = max(e0, 641u);
    break;
  }
  }
  c ^= ((e1 | 2243626542u) >> (((id & 7) < 1 ? e18 : e1) & 31));
  [branch] if (((e2 ^ uniforms[1].z) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = d; e4 = t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((e3 | e15) < (countbits(e9))) { u = u; break; }
    e1 = array[((id & 7) < 5 ? id : e4) & 3];
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 23) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 23) % 42];
  result[id] = r;
}
