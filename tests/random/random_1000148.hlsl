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
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((e6 - 4294967295u)) >= int((u << (2104782202u & 31)))) { u = (uniforms[u & 3].w + 2147483648u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((((uniforms[0].z / (3205113662u | 1)) ^ (u >> (uniforms[1].z & 31))) & 1) == 0) {
      c += array[(countbits(e11)) & 3];
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      e18 += (uint(max(int(e16), int(110478316u))) | e14);
    } }
    [branch] if (((uniforms[e11 & 3].w ^ i0) & 1) == 0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((((c >= e1 ? v : e16) ^ (i0 >> (3282640120u & 31))) & 1) == 0) { e18 = ((-e14) - 456179390u); continue; }
        [branch] if ((uniforms[1].z & 3) != (uniforms[uniforms[0].z & 3].w & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (e4 ^ (uint(abs(int(e4))))); e4 ^= t; }
      } }
      [branch] if (int((uniforms[1].z & i0)) < int(min(i0, 255u))) {
        c = uniforms[(((e0 ^ e13) & 1) == 0 ? e13 : e16) & 3].w;
        e18 = e4;
        array[(e7 >> (e8 & 31)) & 3] = min((uniforms[3].z & 2u), e6);
      } else {
        v = ((firstbithigh(uniforms[3].z)) >> (64u & 31));
        e13 = (-(uint(abs(int(e12)))));
        { precise uint t = max((e5 + uniforms[1].z), 3u); e2 = t; }
        v = ((uniforms[1].z % (3u | 2)) >> ((uniforms[1].z / (522892435u | 1)) & 31));
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((i0 * i0) < (uniforms[1].z | 3306104255u)) { { uint t = e5; e5 = e12; e12 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [branch] if (uint(max(int(e16), int(1341954640u))) >= v) {
        array[(int(e1) < int(e6) ? b : e15) & 3] = c;
        { precise uint t = i0; e0 += t; }
        u = v;
      } else {
        e17 ^= ((countbits(e5)) / (1668062841u | 1));
      }
      [branch] if (int(a) >= int((i0 - i0))) {
        [branch] if ((e16 - u) >= (e18 | 3799355649u)) { break; }
      }
      [branch] if (uniforms[uniforms[3].z & 3].w >= uniforms[i0 & 3].w) { continue; }
    }
  } }
  [branch] if (e1 >= (e6 / (1068410163u | 1))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(uint(int(u) >> (2147483647u & 31))) < int(min(u, 64u))) {
      v = u;
      [branch] if (int(uint(int(u) >> (65535u & 31))) >= int((u * v))) {
        [branch] if ((int(uniforms[3].z) < int(e12) ? e9 : e14) >= e5) { u ^= uniforms[(int(uniforms[1].z) < int(i0) ? i0 : uniforms[1].z) & 3].w; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c = e5;
      } else {
        [branch] if (int((reversebits(v))) >= int((i0 << (1u & 31)))) { { precise uint t = e2; e6 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((id & 7) < 5) { continue; }
      }
      [branch] if ((uniforms[i0 & 3].w & 3) != ((v % (189547510u | 2)) & 3)) {
        [branch] if (int((e3 * 2438030405u)) < int((e19 / (e17 | 1)))) { e17 += (uint(max(int(id), int(3489905815u))) & e5); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = e2; e2 = e12; e12 = t; }
        { precise uint t = (array[e10 & 3] % ((uniforms[1].z >> (1423822728u & 31)) | 2)); e5 += t; }
      } else {
        { precise uint t = (b * 3u); a = t; }
        [branch] if (((uniforms[u & 3].w ^ i0) & 1) == 0) { break; }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { precise uint t = ((e19 * e16) - 1400746982u); e14 = t; }
        [branch] if (int((firstbithigh(e13))) >= int(e3)) { e19 += (reversebits((~e16))); break; }
      } }
    }
  } }
  [branch] if ((max(e15, 2570988593u) & 3) != ((int(d) >= int(e16) ? e6 : e5) & 3)) {
    c += (int(((id & 7) < 1 ? e13 : e11)) >= int(uint(min(int(e11), int(e1)))) ? uint(int(e3) >> (e10 & 31)) : (~e4));
    v ^= ((((uniforms[2].z | 7u) ^ (v << (uniforms[1].z & 31))) & 1) == 0 ? (u + v) : min(v, v));
    [branch] if (int((u >> (569328090u & 31))) >= int((int(uniforms[3].z) < int(uniforms[1].z) ? uniforms[0].z : u))) {
      [forcecase] switch ((e3 >= c ? e8 : e0) & 7) {
      default: {
        e0 += ((e18 * 32u) - 3988581582u);
        array[(e3 ^ e15) & 3] = e14;
        break;
      }
      case 4: {
        [branch] if (((uint(int(e17) >> (4162012070u & 31)) ^ (int(e6) >= int(uniforms[2].z) ? e12 : e16)) & 1) == 0) { e1 += u; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = e6; e6 = e4; e4 = t; }
        break;
      }
      case 0: {
        u ^= (reversebits((-uniforms[2].z)));
        v = u;
        break;
      }
      }
      { precise uint t = (-(firstbithigh(e12))); e0 += t; }
    } else {
      [branch] if ((firstbitlow(d)) >= (countbits(e6))) {
        b = (uint(int(e2) >> (v & 31)) * 31u);
        { precise uint t = e8; e15 += t; }
      } else {
        e3 = min((countbits(e17)), e6);
        u = min((countbits(u)), uniforms[1].z);
        { uint t = d; d = e4; e4 = t; }
        e3 ^= ((e3 / (d | 1)) << (65535u & 31));
      }
      { uint t = e17; e17 = e7; e7 = t; }
      e18 ^= ((uniforms[0].z % (u | 2)) | e10);
      e13 += ((uint(abs(int(e18)))) % (((e11 & 3) != (e1 & 3) ? u : v) | 2));
    }
  }
  array[(e8 / (uniforms[0].z | 1)) & 3] = max(e11, 2957390083u);
  e0 += max((reversebits(e5)), 3575814685u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      e6 = max((d % (e0 | 2)), 2716461316u);
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        e1 ^= max(min(e1, e18), (firstbithigh(e19)));
      } }
    } }
    [branch] if ((e3 ^ 65u) >= e1) {
      b = ((i0 >> (1837523606u & 31)) * 327579322u);
      e9 = (uint(max(int(e14), int(2370113977u))) < (int(e13) < int(e2) ? uniforms[2].z : v) ? e19 : (e2 | e17));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((e3 - uniforms[3].z) >= (~e10)) { b = (e16 * 65u); break; }
        array[(i0 * e19) & 3] = uint(int(array[e4 & 3]) >> (2422318470u & 31));
        { precise uint t = ((c % (3016829344u | 2)) + max(e12, 2147483647u)); e13 = t; }
      } }
      [branch] if (int((((uniforms[0].z ^ i0) & 1) == 0 ? uniforms[2].z : uniforms[2].z)) >= int(uniforms[u & 3].w)) {
        e19 ^= ((~e16) | 2147483648u);
      } else {
        e6 ^= e1;
        [branch] if ((((v ^ e5) ^ (e2 ^ e9)) & 1) == 0) { break; }
        array[id & 3] = (uint(min(int(e13), int(e5))) << (uint(min(int(e11), int(3338324052u))) & 31));
        [branch] if (((e13 ^ uint(max(int(d), int(v)))) & 1) == 0) { break; }
      }
    } else {
      e16 ^= e4;
      { precise uint t = (i0 | 397745178u); a ^= t; }
      [branch] if ((id & 7) < 2) {
        [branch] if ((((e15 | e4) ^ uniforms[1].z) & 1) == 0) { v += ((v + 198840218u) << (uniforms[u & 3].w & 31)); break; }
      }
      [branch] if (int(uint(min(int(i0), int(i0)))) < int(u)) { u += u; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      e8 = ((~c) * min(id, 855361832u));
      [branch] if ((((int(i0) >= int(u) ? i0 : u) ^ (v * uniforms[0].z)) & 1) == 0) {
        e1 += ((e12 >> (e16 & 31)) % (((id & 7) < 6 ? id : v) | 2));
      } else {
        e0 ^= (countbits(e16));
      }
    } }
    e2 ^= (e12 * e7);
    e9 = ((e16 ^ e8) >> (316322860u & 31));
    { precise uint t = ((e2 ^ e15) << (2708263738u & 31)); c = t; }
  } }
  [branch] if ((d + e11) < (countbits(e0))) {
    [forcecase] switch ((int(e9) >= int(u) ? e14 : e14) & 7) {
    default: {
      e3 = array[a & 3];
      break;
    }
    case 5: {
      [branch] if ((uniforms[0].z << (v & 31)) < v) {
        { uint old; InterlockedMin(slots[id], (e2 & 543102249u), old); c ^= old; }
      } else {
        { uint old; InterlockedXor(slots[id], (reversebits(uniforms[1].z)), old); b ^= old; }
        e0 += ((id << (e14 & 31)) >> (720132483u & 31));
        e7 = array[(e2 | e7) & 3];
      }
      break;
    }
    case 6:
    case 4: {
      [branch] if ((id & 7) < 3) { { precise uint t = (int(min(v, e15)) >= int(((e18 & 3) != (e0 & 3) ? e9 : e10)) ? u : (e14 * d)); b ^= t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    { precise uint t = (countbits(uniforms[e8 & 3].w)); e12 += t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      e7 ^= array[(e6 ^ e0) & 3];
      [forcecase] switch (min(e16, uniforms[0].z) & 7) {
      default: {
        e14 = uint(int((e10 + e5)) >> (828150401u & 31));
        e19 ^= (firstbitlow((e12 ^ e2)));
        break;
      }
      case 4:
      case 5:
      case 2: {
        e0 = (int(e15) < int((v >> (u & 31))) ? uint(min(int(e18), int(3415933298u))) : (e13 << (2514569911u & 31)));
        break;
      }
      }
    } }
  } else {
    d = min(v, (uint(abs(int(e7)))));
    [branch] if ((e17 & 3) != (min(e8, 4188089922u) & 3)) { e6 = max((e10 % (e6 | 2)), 4294967295u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    e13 = e16;
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int(u) < int(uniforms[i0 & 3].w)) {
      [branch] if ((id & 7) < 4) { break; }
      [branch] if ((u << (v & 31)) >= (v + v)) { e13 ^= array[array[e8 & 3] & 3]; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((a | e16) < (uniforms[3].z % (65u | 2))) {
        e4 ^= min((id % (b | 2)), 16u);
        { uint t = e7; e7 = e17; e17 = t; }
      } else {
        [branch] if ((id & 7) < 5) { e10 += (uint(max(int(e9), int(uniforms[2].z))) - 1u); break; }
      }
      [branch] if (((v << (i0 & 31)) & 3) != ((v >> (u & 31)) & 3)) {
        { precise uint t = array[(e18 * d) & 3]; e6 += t; }
        u ^= ((uint(abs(int(u)))) - v);
      }
    }
  } }
  a += v;
  [forcecase] switch ((-b) & 7) {
  case 3: {
    [forcecase] switch (max(e2, 1u) & 7) {
    case 7:
    case 2: {
      b ^= ((e6 | 2197771374u) - (v + e10));
      break;
    }
    case 4:
    case 5:
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = ((id & 7) < 4 ? e7 : e11); e8 ^= t; }
        e12 ^= array[(e7 % (e2 | 2)) & 3];
        v ^= ((v + 7u) - 3u);
        e4 += e10;
      } }
      break;
    }
    }
    break;
  }
  case 5: {
    e19 += uint(max(int(v), int(u)));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (max(v, e19) < (e6 >> (2523237383u & 31))) {
        c = b;
        { precise uint t = (float(c) != -0.0 ? c : 504020918u); b ^= t; }
      } else {
        [branch] if (int((e12 % (v | 2))) < int((id / (e10 | 1)))) { break; }
        [branch] if ((id & 7) < 5) { u = uint(int(v) >> (2732020684u & 31)); continue; }
        d = array[uint(max(int(e10), int(e0))) & 3];
      }
      b = (id * (e17 % (3708821172u | 2)));
      [branch] if (int((firstbitlow(b))) >= int(e1)) { continue; }
      [branch] if ((e10 & 3) != ((e15 * 3502385400u) & 3)) {
        e7 = min((e16 & 64u), 2618031034u);
        e5 ^= uint(int((firstbithigh(uniforms[2].z))) >> ((b >= e1 ? b : u) & 31));
        e14 ^= i0;
        array[(e17 / (uniforms[1].z | 1)) & 3] = uint(max(int(uint(int(e14) >> (3903163628u & 31))), int(uint(min(int(id), int(uniforms[0].z))))));
      } else {
        e12 ^= (uint(int(e5) >> (e8 & 31)) & (e1 % (e1 | 2)));
        e15 ^= (uniforms[0].z >> (618726431u & 31));
        e12 = (i0 + (id % (e11 | 2)));
        [branch] if (((i0 + 3144093331u) & 3) != (max(d, uniforms[3].z) & 3)) { continue; }
      }
    } }
    break;
  }
  case 6:
  case 7: {
    e14 += array[e0 & 3];
    u ^= uint(int((u - 1767549088u)) >> ((((uniforms[0].z ^ u) & 1) == 0 ? v : uniforms[3].z) & 31));
    break;
  }
  default: {
    [branch] if ((max(e0, e12) & 3) != ((e10 >> (v & 31)) & 3)) { { precise uint t = (max(d, 284130892u) >> (uint(min(int(e9), int(2705983821u))) & 31)); e19 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
