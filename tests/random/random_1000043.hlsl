cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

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
  e10 ^= ((((uniforms[2].z ^ e16) & 1) == 0 ? e5 : e4) << (2147483647u & 31));
  { precise uint t = (~array[c & 3]); e14 = t; }
  e13 += e3;
  e19 ^= (firstbithigh((e2 | e0)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { uint t = e6; e6 = e16; e16 = t; }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        [branch] if ((id & 7) < 2) { a += ((e8 >> (u & 31)) / (1407071317u | 1)); discard; }
        u = (reversebits((countbits(i1))));
        e5 = e15;
        e16 ^= max((c << (u & 31)), 65535u);
      } }
    } }
  } }
  { precise uint t = (uint(int(v) >> (e4 & 31)) | 3u); a += t; }
  v += ((uniforms[3].z * u) << (260435158u & 31));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    e6 += e0;
  } }
  [forcecase] switch ((e6 % (u | 2)) & 7) {
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((e12 + b) < (e5 >> (16u & 31))) {
        { precise uint t = (uint(max(int(d), int(e3))) & (e5 >> (145321082u & 31))); e14 += t; }
      }
    } }
    d = uint(max(int((b >> (e15 & 31))), int(u)));
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((((uniforms[2].z >> (u & 31)) ^ u) & 1) == 0) { e7 += (uint(int(e6) >> (2282830110u & 31)) ^ 916808607u); continue; }
      e5 ^= e6;
      [branch] if ((((firstbitlow(uniforms[2].z)) ^ uint(int(image.SampleLevel(nearest, (float2(e3 & 7, e14 & 7) + 0.5) / 8.0, 0).w))) & 1) == 0) { break; }
      { precise uint t = ((e10 << (d & 31)) * 2609869798u); d = t; }
    } }
    break;
  }
  case 7:
  case 3: {
    [branch] if (((uniforms[v & 3].w ^ (uniforms[2].z * 1444786918u)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((e19 % (1337875405u | 2)) >= (uniforms[0].z * e9)) {
        { precise uint t = ((e4 % (e18 | 2)) >> (897610934u & 31)); e12 = t; }
        e17 ^= min((e7 << (v & 31)), 32u);
        u += (countbits(uint(int(uniforms[2].z) >> (1110518201u & 31))));
        { uint t = a; a = e6; e6 = t; }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c = max((e0 & i1), max(id, 2147483647u));
        e12 = uniforms[min(e4, d) & 3].w;
        e12 ^= array[uint(max(int(a), int(1u))) & 3];
        a = (e5 ^ (firstbithigh(e17)));
      } }
      [branch] if ((id & 7) < 2) { continue; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (int((~a)) >= int((c * v))) { break; }
        e12 ^= (e15 < (uniforms[3].z >> (c & 31)) ? min(e3, 2147483648u) : (e15 >> (e15 & 31)));
      } }
    } }
    array[e11 & 3] = ((e4 | d) & array[e16 & 3]);
    break;
  }
  }
  [branch] if (int((((u ^ v) & 1) == 0 ? u : uniforms[1].z)) < int(uint(max(int(uniforms[1].z), int(uniforms[0].z))))) {
    e9 += (reversebits((~e15)));
    [branch] if (int((e17 + e3)) < int(array[a & 3])) { discard; }
    { uint t = e19; e19 = e2; e2 = t; }
    [branch] if ((a & e18) < uint(int(uniforms[2].z) >> (3663711168u & 31))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    { precise uint t = e19; e8 ^= t; }
    { precise uint t = e16; e17 ^= t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch (d & 7) {
      case 3: {
        c += (texels.Load(int3(uniforms[0].z & 7, e8 & 7, 0)).y & (int(e18) < int(e0) ? e10 : e15));
        break;
      }
      case 7: {
        array[(e17 ^ i0) & 3] = uniforms[(e6 / (e0 | 1)) & 3].w;
        break;
      }
      default: {
        array[uint(min(int(e5), int(e18))) & 3] = (uint(max(int(i0), int(v))) * 1081577960u);
        { uint t = e11; e11 = e10; e10 = t; }
        break;
      }
      case 5: {
        v = ((v * 31u) << (5u & 31));
        break;
      }
      case 4: {
        [branch] if (max(i0, 1153761898u) >= uint(int(uniforms[1].z) >> (4008160554u & 31))) { discard; }
        break;
      }
      }
      [forcecase] switch ((u + 4263622789u) & 7) {
      case 2: {
        v = v;
        break;
      }
      case 6: {
        [branch] if (int((reversebits(u))) < int((u < uniforms[0].z ? i0 : uniforms[2].z))) { break; }
        break;
      }
      case 1: {
        { precise uint t = b; e15 ^= t; }
        v += (min(uniforms[1].z, v) << ((i0 | v) & 31));
        break;
      }
      case 0: {
        { precise uint t = ((id & 7) < 3 ? (e1 << (e10 & 31)) : (a << (0u & 31))); e13 ^= t; }
        e9 ^= (uint(min(int(e15), int(e7))) >> ((e16 / (e14 | 1)) & 31));
        break;
      }
      }
      [branch] if (((e5 >= e17 ? e15 : e15) & 3) != (uint(max(int(e18), int(e7))) & 3)) {
        [branch] if ((((e5 * e8) ^ array[e1 & 3]) & 1) == 0) { array[id & 3] = (e16 + 3u); continue; }
      } else {
        e11 ^= min(max(e8, uniforms[3].z), (e18 % (e13 | 2)));
        [branch] if (i0 >= max(v, 2306342008u)) { break; }
      }
    } }
  }
  e4 = (array[b & 3] - uniforms[0].z);
  array[uint(int(e11) >> (e1 & 31)) & 3] = (uint(min(int(e14), int(65u))) << (2770806781u & 31));
  e11 ^= ((e9 * 31u) ^ 7u);
  e15 = uint(min(int(e9), int((reversebits(e9)))));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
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
    { precise uint t = uint(int(min((float(e2 & 0xFFFF) * 0.25), image.SampleLevel(nearest, (float2(e18 & 7, e17 & 7) + 0.5) / 8.0, 0).y))); e10 += t; }
    e2 += (e11 * array[id & 3]);
    [branch] if ((firstbitlow(b)) < max(e1, e15)) { { precise uint t = uint(min(int(e10), int((e15 / (i0 | 1))))); d += t; } break; }
  } }
  e17 = (reversebits((e18 / (4017853281u | 1))));
  e12 += e16;
  a += e3;
  [branch] if (int((uniforms[1].z % (v | 2))) >= int(v)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      v ^= uint(min(int(uniforms[0].z), int(2231496166u)));
      e11 ^= e7;
    } }
    array[(uint(abs(int(d)))) & 3] = uint(max(int(e4), int(e0)));
    { precise uint t = (uint(min(int(a), int(0u))) ^ 473550989u); e2 += t; }
    e13 += ((((v ^ a) & 1) == 0 ? e11 : e17) & (id << (e9 & 31)));
  }
  { precise uint t = ((e6 ^ e8) | 3846376764u); e1 = t; }
  { precise uint t = (firstbitlow(e0)); e3 ^= t; }
  [forcecase] switch (min(v, 1u) & 7) {
  case 1: {
    e10 ^= (uint(max(int(e9), int(e8))) + (e11 ^ e12));
    v += ((v * 2137929218u) * uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).w)));
    break;
  }
  case 3: {
    { precise uint t = ((array[e2 & 3] & 3) != (uint(max(int(e17), int(e14))) & 3) ? (v / (e8 | 1)) : (countbits(e3))); e10 = t; }
    e12 ^= (min(e13, e12) & 41374130u);
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      e15 = ((e11 << (e1 & 31)) - 16u);
      [branch] if (((reversebits(d)) & 3) != ((e7 ^ 1855204383u) & 3)) {
        { precise uint t = ((e19 % (2u | 2)) ^ e0); e6 ^= t; }
        a ^= ((uint(abs(int(e0)))) - uniforms[2].z);
        [branch] if (int(u) >= int(texels.Load(int3(v & 7, uniforms[2].z & 7, 0)).w)) { break; }
      }
      { precise uint t = ((b >> (e9 & 31)) | uint(int(e17) >> (641u & 31))); e7 ^= t; }
      [branch] if (((e3 / (e18 | 1)) & 3) != ((e2 % (e11 | 2)) & 3)) { e17 = ((e12 % (u | 2)) << ((e8 - e0) & 31)); continue; }
    } }
    break;
  }
  }
  e13 = uint(min(int(id), int((e0 >> (4102913050u & 31)))));
  [branch] if (e18 >= (u << (e15 & 31))) { array[e5 & 3] = (uint(int(e0) >> (e1 & 31)) < (a + e9) ? (countbits(u)) : array[c & 3]); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    e6 ^= a;
    { precise uint t = ((c & e16) % (uint(max(int(e13), int(e6))) | 2)); e14 = t; }
    [forcecase] switch (max(uniforms[2].z, 3192206342u) & 7) {
    case 1: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = (min(e19, 2828815799u) ^ array[c & 3]); e8 += t; }
        { precise uint t = (countbits(uint(max(int(c), int(2969837648u))))); e7 += t; }
        { precise uint t = (b ^ 3u); e3 += t; }
        [branch] if ((((u ^ 513993933u) ^ i0) & 1) == 0) { array[uint(int(e18) >> (855179926u & 31)) & 3] = e15; continue; }
      } }
      break;
    }
    case 3: {
      [branch] if (int((u ^ i0)) >= int((reversebits(uniforms[2].z)))) {
        [branch] if (int((u * i0)) >= int(uint(max(int(u), int(i0))))) { e11 ^= max((e6 >> (2830857461u & 31)), 32u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e7 += (e5 << (uint(min(int(e16), int(e1))) & 31));
      } else {
        { precise uint t = e9; e7 ^= t; }
        { precise uint t = (countbits(uint(min(int(c), int(e0))))); e18 += t; }
      }
      break;
    }
    default: {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        u += min((uniforms[3].z - 3u), v);
        [branch] if ((((uniforms[2].z & u) ^ uniforms[uniforms[3].z & 3].w) & 1) == 0) { d += ((e19 >> (2147483647u & 31)) & 1961272071u); break; }
        [branch] if (int((uniforms[1].z | 3228539592u)) < int(max(u, v))) { e3 ^= e5; continue; }
        a = min((e14 | i1), uint(max(int(e6), int(e9))));
      } }
      break;
    }
    case 5:
    case 7:
    case 4: {
      [branch] if ((uniforms[0].z & 3) != ((u & 65535u) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if ((id & 7) < 5) {
      e19 += e3;
      { precise uint t = ((reversebits(e15)) % (uniforms[e16 & 3].w | 2)); e10 = t; }
    } else {
      u ^= (max(u, u) / ((u / (u | 1)) | 1));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { precise uint t = b; e12 = t; }
        array[(e5 ^ i0) & 3] = (~(int(u) >= int(e0) ? e11 : e19));
        [branch] if ((~e16) < uint(int(e1) >> (661248534u & 31))) { e11 += ((i1 + 1858998914u) % (1645008364u | 2)); break; }
        array[(uint(abs(int(e10)))) & 3] = e14;
      } }
      [branch] if ((e15 | 1u) < (e2 - 32u)) { break; }
    }
  } }
  u = uniforms[1].z;
  { precise uint t = ((float(int(c)) - float(int(uniforms[0].z))) != (asfloat(e1) - (float(v & 0xFFFF) * 0.25)) ? v : 65535u); e12 = t; }
  e6 ^= ((e5 * e18) << (641u & 31));
  { precise uint t = (id & 31u); e2 += t; }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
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
  e4 += ((uniforms[1].z & 1885629415u) << ((e0 - 2891059463u) & 31));
  array[uint(int(b) >> (2026432603u & 31)) & 3] = min(texels.Load(int3(e0 & 7, e15 & 7, 0)).x, 2807600343u);
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((uniforms[v & 3].w & 3) != ((v * 64u) & 3)) {
      e16 ^= (-(e9 + a));
    } else {
      [branch] if ((id & 7) < 2) {
        array[(uint(abs(int(e18)))) & 3] = array[e2 & 3];
        e17 += (countbits((e4 >> (3u & 31))));
        [branch] if (uint(int(v) >> (3978918238u & 31)) < v) { c ^= texels.Load(int3(a & 7, (e0 / (b | 1)) & 7, 0)).z; continue; }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((i1 & 3) != ((~i0) & 3)) { { precise uint t = (id < uint(max(int(d), int(e0))) ? (-e1) : uint(int(float(int(e18))))); c = t; } break; }
      } }
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (((i1 * 1235943098u) & 3) != ((i1 >> (v & 31)) & 3)) { continue; }
      [branch] if (int(uniforms[e12 & 3].w) < int((e3 << (e5 & 31)))) { continue; }
    } }
    u ^= (uniforms[0].z * 16u);
  } }
  e2 += (countbits((e13 | u)));
  [branch] if ((((e11 << (e4 & 31)) ^ d) & 1) == 0) {
    [branch] if ((((v ^ 925748518u) ^ (u >> (uniforms[1].z & 31))) & 1) == 0) {
      { uint t = e0; e0 = e13; e13 = t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = array[(-e7) & 3]; e9 += t; }
        e17 ^= uint(max(int((e7 * 2428212356u)), int((id * 1u))));
        e15 += uint(max(int(e7), int(uint(int(e8) >> (e6 & 31)))));
        e2 = (-e18);
      } }
    }
  }
  { precise uint t = e11; e19 = t; }
  { precise uint t = (reversebits((countbits(e0)))); b = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (uniforms[0].z < (uniforms[2].z & v)) {
      { precise uint t = texels.Load(int3(e0 & 7, a & 7, 0)).x; a += t; }
      e19 = uint(min(int(a), int((uint(abs(int(e18)))))));
      [branch] if (int((e15 % (e10 | 2))) < int((reversebits(e0)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((countbits(e2))) < int((int(id) < int(v) ? e3 : e1))) { e16 += uint(max(int(e17), int(2147483648u))); break; }
    } else {
      [forcecase] switch (e16 & 7) {
      case 0:
      default: {
        e14 ^= array[(-e12) & 3];
        array[texels.Load(int3(i0 & 7, e2 & 7, 0)).z & 3] = uniforms[(e16 | 4294967295u) & 3].w;
        break;
      }
      case 7: {
        e12 ^= uniforms[array[e4 & 3] & 3].w;
        e19 += (firstbithigh((int(e4) >= int(e1) ? e1 : e10)));
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        e16 ^= (texels.Load(int3(i0 & 7, e10 & 7, 0)).w & (firstbitlow(e7)));
        [branch] if (int((reversebits(u))) >= int((e15 * e9))) { u += (uint(abs(int((u - 4294967295u))))); continue; }
      } }
      { precise uint t = (uint(min(int(e17), int(e18))) / (2366338192u | 1)); e14 = t; }
      [branch] if (e17 < (~e0)) {
        array[e13 & 3] = min(u, 3162263920u);
        [branch] if (int((e9 + 64u)) < int(e3)) { array[e9 & 3] = uint(max(int((u / (id | 1))), int(24778202u))); break; }
        e10 ^= (e18 ^ 4214335640u);
      }
    }
    [branch] if (int(i0) < int((v * 16u))) {
      [branch] if ((min(i0, uniforms[1].z) & 3) != ((reversebits(i0)) & 3)) { break; }
      [branch] if (int((u * 4027013076u)) < int(uniforms[u & 3].w)) {
        e18 += uniforms[e14 & 3].w;
      }
      u += max(uniforms[v & 3].w, 889331181u);
      [branch] if ((v & v) >= (u - i0)) {
        [branch] if (i0 < min(uniforms[1].z, v)) { break; }
        [branch] if (uint(int(image.SampleLevel(nearest, (float2(i0 & 7, i0 & 7) + 0.5) / 8.0, 0).w)) < min(v, i0)) { { precise uint t = uint(min(int((-id)), int((e6 * e3)))); e0 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(e19 / (e8 | 1)) & 3] = ((reversebits(e2)) * (e17 + e5));
      }
    } else {
      [branch] if (((e4 ^ (e19 * b)) & 1) == 0) { break; }
      [branch] if (((int(e16) >= int(e11) ? b : d) & 3) != ((e11 % (b | 2)) & 3)) {
        e16 += (uniforms[e10 & 3].w << (5u & 31));
        { precise uint t = array[e1 & 3]; d ^= t; }
        e7 += ((e2 & e14) << (uint(int(e17) >> (3467918435u & 31)) & 31));
      }
    }
    [branch] if ((((uniforms[3].z + 641u) ^ (countbits(u))) & 1) == 0) {
      [branch] if (int(array[v & 3]) >= int((firstbithigh(e6)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[(uint(abs(int(e13)))) & 3] = i0;
      e16 = (uint(int(e3) >> (1340825810u & 31)) - e15);
    }
  } }
  { precise uint t = e5; e16 = t; }
  c = max((e5 ^ e14), (e9 & 3419747207u));
  [forcecase] switch ((e11 >> (e16 & 31)) & 7) {
  case 6: {
    [branch] if ((uniforms[e8 & 3].w & 3) != ((firstbitlow(e10)) & 3)) {
      e7 += ((firstbithigh(e7)) ^ 3763330977u);
      [branch] if (uint(int(u) >> (v & 31)) < u) {
        e1 ^= e1;
        e17 = (uint(min(int(e18), int(32u))) >> (e4 & 31));
      } else {
        { precise uint t = max((~a), (c & 1709216966u)); e1 ^= t; }
        e11 = uint(int((e0 - 1280059960u)) >> (3537980412u & 31));
        { uint t = e6; e6 = e15; e15 = t; }
        e18 ^= uint(min(int(uint(max(int(e13), int(e1)))), int(2147483648u)));
      }
      e10 ^= (uint(min(int(e7), int(480129225u))) * 2349365820u);
      e5 += uint(max(int(u), int((u + e17))));
    } else {
      { precise uint t = (e11 ^ (countbits(e10))); e12 = t; }
      e1 ^= e14;
      e10 += e14;
    }
    break;
  }
  default: {
    [branch] if (((u | u) & 3) != ((u & u) & 3)) {
      e6 = (e0 << (e14 & 31));
      v = u;
      e8 += e10;
      [branch] if (int(v) < int((uniforms[2].z % (524732712u | 2)))) {
        { precise uint t = uint(int((e4 * a)) >> (uniforms[3].z & 31)); e1 ^= t; }
        u = uint(min(int((v / (255u | 1))), int(4294967295u)));
      } else {
        { precise uint t = e0; e3 ^= t; }
        v += v;
        { precise uint t = (reversebits(texels.Load(int3(e4 & 7, e13 & 7, 0)).x)); a += t; }
      }
    }
    [branch] if (int(c) < int(uint(int(e10) >> (3265753544u & 31)))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = uint(int(d) >> ((e12 % (32u | 2)) & 31)); e19 = t; }
      } }
      { precise uint t = e11; e17 += t; }
      e3 = ((a + e12) / (2157778511u | 1));
      u ^= ((int(v) < int(u) ? u : uniforms[2].z) ^ 16u);
    } else {
      [forcecase] switch (max(u, v) & 7) {
      default: {
        { uint t = e1; e1 = e17; e17 = t; }
        { precise uint t = ((id % (e0 | 2)) % (31u | 2)); e7 = t; }
        break;
      }
      case 1: {
        e8 = ((e7 + e17) << ((id >> (e16 & 31)) & 31));
        break;
      }
      case 4: {
        e0 ^= (a - (firstbitlow(a)));
        break;
      }
      case 5: {
        e7 ^= (e1 * (e6 - 2533145850u));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        e7 ^= ((uniforms[1].z ^ b) | uint(int(e1) >> (e9 & 31)));
        e14 ^= e7;
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v = uint(min(int((uniforms[1].z % (2340463998u | 2))), int((u + 5u))));
        a ^= ((((b / (3763711463u | 1)) ^ uint(int(e4) >> (3066994781u & 31))) & 1) == 0 ? (int(e16) >= int(uniforms[1].z) ? uniforms[1].z : e11) : (e9 & e14));
        e1 = e8;
        [branch] if (int(texels.Load(int3(u & 7, uniforms[1].z & 7, 0)).z) < int((i0 & 441940983u))) { e4 ^= (array[e4 & 3] & (e7 & e18)); break; }
      } }
    }
    break;
  }
  case 7: {
    a ^= (uint(abs(int((e4 | 4009542440u)))));
    break;
  }
  case 1: {
    e17 = ((e16 < uniforms[0].z ? e0 : e14) + (e6 * c));
    break;
  }
  case 2: {
    u = (v >= (uniforms[2].z & v) ? (u < uniforms[2].z ? v : v) : (int(v) >= int(uniforms[3].z) ? v : u));
    v += ((v * 2918918180u) % (32u | 2));
    break;
  }
  case 3: {
    e16 ^= e2;
    break;
  }
  }
  e16 = ((v ^ e2) >> (2147483648u & 31));
  array[(e8 >= e5 ? uniforms[2].z : e5) & 3] = uint(min(int((e13 / (e10 | 1))), int(0u)));
  [branch] if (((~v) & 3) != (e6 & 3)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      e17 ^= (array[i0 & 3] ^ (e7 / (u | 1)));
      { precise uint t = uint(int((e12 << (748113674u & 31))) >> (64u & 31)); e8 += t; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        e17 ^= (a >> (max(e16, e1) & 31));
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { precise uint t = uint(min(int(e6), int(uint(min(int(e10), int(v)))))); e14 += t; }
      } }
    } }
    e18 ^= e4;
  } else {
    { uint t = e7; e7 = e4; e4 = t; }
    { precise uint t = max(a, e12); e9 += t; }
  }
  { precise uint t = (((id & 7) < 1 ? e11 : d) / (1706571877u | 1)); c += t; }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[2].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 57;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
