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
  a ^= min((e11 - 989307656u), uniforms[e5 & 3].w);
  [branch] if (int(e8) >= int(max(id, 16777215u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = uniforms[(b % (e9 | 2)) & 3].w; e7 ^= t; }
  [branch] if (int((uint(abs(int(u))))) < int((c + e10))) { { precise uint t = uint(min(int((u & 686184430u)), int(2494140864u))); e13 += t; } discard; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    array[e7 & 3] = min(uint(max(int(e12), int(e19))), 1154307512u);
    { precise uint t = (uint(max(int(c), int(c))) << (e8 & 31)); e6 ^= t; }
    [branch] if ((((e7 / (e19 | 1)) ^ uint(int(c) >> (5u & 31))) & 1) == 0) {
      [branch] if (e15 < (countbits(b))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = (int((e0 / (e17 | 1))) < int((e14 < v ? e14 : id)) ? c : (e13 & 65535u)); e4 ^= t; }
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int((e3 % (e13 | 2))) >= int(array[c & 3])) { discard; }
      array[(id | 16u) & 3] = (int(e0) < int(uint(max(int(e7), int(e10)))) ? (e8 + e11) : (e5 * 64u));
    } }
  } }
  [branch] if ((id & 7) < 1) {
    v = (uint(abs(int(uniforms[u & 3].w))));
    { precise uint t = e19; e3 += t; }
  } else {
    b += (e10 ^ e2);
    { precise uint t = (uint(int(b) >> (e15 & 31)) | uint(min(int(b), int(346861616u)))); e8 = t; }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int(e12) < int((e6 ^ 1025118631u))) { { precise uint t = ((e18 & v) * (e6 % (b | 2))); e9 ^= t; } continue; }
    [branch] if (int(u) < int(u)) {
      [branch] if ((((v ^ 3870416832u) ^ uniforms[v & 3].w) & 1) == 0) {
        { uint t = e19; e19 = e14; e14 = t; }
        [branch] if ((((u + 189557060u) ^ (u * u)) & 1) == 0) { continue; }
      } else {
        { precise uint t = uint(min(int(min(d, 3021361242u)), int(uint(max(1e30, float(e15)))))); e2 = t; }
        b = (uint(abs(int(array[e19 & 3]))));
        [branch] if (((id < e13 ? e18 : e19) & 3) != (((id & 7) < 3 ? e1 : e18) & 3)) { v = uniforms[0].z; continue; }
        { precise uint t = (firstbithigh((b * e11))); d = t; }
      }
      e5 += uint(min(int(e5), int(2905754864u)));
      [branch] if (int(e2) < int((e1 & i0))) { continue; }
      [branch] if ((e10 | e4) >= uint(min(int(e15), int(641u)))) { { precise uint t = ((d & 4294967280u) < e8 ? e7 : (uint(abs(int(e13))))); e9 += t; } continue; }
    }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if ((id & 7) < 3) { { uint old; InterlockedMin(slots[id], i0, old); c ^= old; } continue; }
      [branch] if (uint(int(i0) >> (721189459u & 31)) >= u) {
        e14 = (uint(max(int(e11), int(d))) | (-e12));
        [branch] if (int((((e10 ^ e8) & 1) == 0 ? e14 : a)) >= int(((id & 7) < 2 ? e18 : e18))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e8 += (~max(id, 1837192230u));
        [branch] if ((id & 7) < 5) { array[min(e1, i0) & 3] = (countbits((e0 << (1822676187u & 31)))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        e7 = (countbits(array[e7 & 3]));
        e19 ^= e14;
      }
      e7 = ((id >> (e18 & 31)) < (firstbitlow(e18)) ? uint(int(e4) >> (1u & 31)) : (countbits(e19)));
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (uint(min(int(b), int(e19))) >= (e3 ^ 65535u)) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((countbits(i0)) >= (u >= i1 ? uniforms[1].z : u)) { { uint t = b; b = e19; e19 = t; } break; }
        e6 ^= max((e0 >> (2147483648u & 31)), e10);
        [branch] if ((v * u) >= (i1 - v)) { break; }
      } }
      [forcecase] switch ((firstbithigh(uniforms[2].z)) & 7) {
      case 7: {
        d += (array[e13 & 3] & (int(e13) >= int(d) ? e2 : uniforms[2].z));
        e9 += uint(int((e7 - 2949234858u)) >> (432547259u & 31));
        break;
      }
      case 6: {
        e8 = ((~u) + id);
        break;
      }
      case 1: {
        e6 += (~(e19 >> (65535u & 31)));
        e4 ^= d;
        break;
      }
      case 5: {
        { uint old; InterlockedMin(slots[id], (e7 & 65535u), old); a ^= old; }
        break;
      }
      default: {
        e11 = (uniforms[2].z / (940982401u | 1));
        break;
      }
      }
    }
    [branch] if (int((id / (e6 | 1))) >= int((d * uniforms[2].z))) { discard; }
    [branch] if ((i0 + u) < (i0 << (32u & 31))) {
      [branch] if (b < (e12 + e7)) {
        e12 = (-(e9 * 344020629u));
        [branch] if ((id & 7) < 3) { e8 = (-i0); continue; }
        e9 ^= ((e13 * 2147483648u) + e16);
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[uint(max(int(i1), int(641u))) & 3] = v;
        [branch] if ((((e16 >= uniforms[2].z ? u : e9) ^ uint(max(int(b), int(65u)))) & 1) == 0) { discard; }
        v ^= (v >= uniforms[i1 & 3].w ? min(u, 2288313391u) : (u << (v & 31)));
        c += (uniforms[e3 & 3].w << (1300191848u & 31));
      } }
    } else {
      [branch] if (int((e11 >> (e5 & 31))) >= int((uint(abs(int(e13)))))) {
        e0 ^= (i0 >> (3828046035u & 31));
        u ^= i0;
        u = (int((v + i0)) < int(uniforms[2].z) ? (u % (i0 | 2)) : uniforms[3].z);
      } else {
        b ^= uint(max(int((((e14 ^ e8) & 1) == 0 ? e8 : e17)), int((e17 < u ? e14 : e16))));
        array[(e13 & e1) & 3] = (countbits(uniforms[e0 & 3].w));
        [branch] if ((((v | 3589641591u) ^ e1) & 1) == 0) { e8 = ((countbits(e5)) | 2155297482u); continue; }
        [branch] if (array[id & 3] >= ((e16 & 3) != (e6 & 3) ? e9 : e17)) { u ^= uint(int((uniforms[1].z < uniforms[3].z ? i0 : u)) >> ((u / (3795417282u | 1)) & 31)); break; }
      }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        e5 = min(uint(min(int(d), int(3626785401u))), (e16 & 820050762u));
        e4 = ((e15 >> (e0 & 31)) << (min(uniforms[0].z, 3118132543u) & 31));
        e15 += uint(min(int(min(e14, id)), int(e13)));
        { uint old; InterlockedAdd(slots[id], uint(int(e2) >> (e9 & 31)), old); b ^= old; }
      } }
      [forcecase] switch (uint(max(int(u), int(1315489974u))) & 7) {
      case 4: {
        e11 ^= uniforms[array[e15 & 3] & 3].w;
        e16 += ((e19 % (105243090u | 2)) >> (e7 & 31));
        break;
      }
      case 3: {
        array[uint(max(int(d), int(e16))) & 3] = (min(e16, 7u) < (e7 < e8 ? e18 : c) ? (e15 << (e14 & 31)) : e2);
        break;
      }
      case 2: {
        e7 += uint(int((int(e6) < int(e0) ? e8 : e5)) >> ((u * e5) & 31));
        array[(e19 << (2323313023u & 31)) & 3] = ((e10 ^ d) >> ((e0 * 3855006928u) & 31));
        break;
      }
      }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        e3 ^= e11;
        array[max(e6, i0) & 3] = max(uint(max(int(e13), int(31u))), 721438524u);
      } }
    } }
  } }
  u += v;
  e0 = e2;
  array[(e16 << (e18 & 31)) & 3] = (array[e11 & 3] + (((e5 ^ a) & 1) == 0 ? e2 : e14));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    e19 ^= ((v & id) & b);
    { precise uint t = (d & (reversebits(e1))); d += t; }
    array[(-uniforms[0].z) & 3] = e11;
    { precise uint t = (min(id, uniforms[3].z) < b ? uint(min(int(e2), int(e19))) : e16); e19 = t; }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    v ^= uniforms[uint(int(u) >> (850519028u & 31)) & 3].w;
    [branch] if ((int(u) >= int(u) ? u : uniforms[1].z) >= uniforms[v & 3].w) {
      [branch] if ((e18 >> (4018852606u & 31)) < uint(max(int(e19), int(e10)))) {
        { precise uint t = uint(max(int(uniforms[e1 & 3].w), int(uint(max(int(e11), int(e10)))))); e13 = t; }
        v ^= (u / ((~v) | 1));
        [branch] if ((id & 7) < 5) { e0 += uint(max(int((e0 - 7u)), int((countbits(i0))))); continue; }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        array[uint(min(int(e8), int(e5))) & 3] = ((e12 << (3279817768u & 31)) * (countbits(e13)));
      } }
      e3 += min((e7 << (659965207u & 31)), 310163986u);
    } else {
      [forcecase] switch (uniforms[v & 3].w & 7) {
      case 7: {
        d ^= (uint(min(int(a), int(2u))) / (uint(max(int(e19), int(e14))) | 1));
        break;
      }
      case 0: {
        { precise uint t = (firstbithigh((e2 | e8))); e12 ^= t; }
        break;
      }
      case 2:
      default: {
        e3 += (firstbitlow(array[e9 & 3]));
        break;
      }
      case 3: {
        e13 ^= e3;
        break;
      }
      }
    }
    v = ((countbits(uniforms[3].z)) << ((uniforms[3].z * v) & 31));
    e9 += ((e9 & e16) % (4189722889u | 2));
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    e17 += (min(e18, e0) + (e18 << (e9 & 31)));
  } }
  [branch] if (((u ^ 638855878u) & 3) != (min(u, u) & 3)) {
    { precise uint t = (uint(max(int(e12), int(e2))) & array[e12 & 3]); e1 += t; }
    [branch] if ((uint(min(int(e5), int(886844866u))) & 3) != (a & 3)) {
      array[e9 & 3] = e12;
    } else {
      { uint t = e17; e17 = d; d = t; }
      array[e6 & 3] = uint(min(int((-e13)), int(184818159u)));
      array[e10 & 3] = max(v, 16777215u);
    }
    [branch] if ((id & 7) < 5) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        e3 += ((e10 & 16u) | (a ^ e6));
      } }
      [branch] if ((((u - u) ^ (uniforms[2].z - 508146186u)) & 1) == 0) {
        array[(e4 * e10) & 3] = e5;
      }
      e10 = (firstbitlow(min(a, e9)));
    }
    v = ((v << (u & 31)) >= (u * 2736338385u) ? (reversebits(v)) : (v % (v | 2)));
  } else {
    e14 += e16;
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
