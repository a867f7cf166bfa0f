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
  [branch] if (uint(max(int(v), int(u))) < uniforms[2].z) {
    [branch] if (((e11 >= e3 ? e19 : e14) & 3) != ((-v) & 3)) {
      e19 ^= (firstbithigh((e2 | e0)));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = e6; e6 = e16; e16 = t; }
        { uint t = a; a = e9; e9 = t; }
      } }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int((uniforms[3].z / (2520846253u | 1))) < int((uniforms[0].z >= u ? u : u))) {
        [branch] if (int(c) >= int((uniforms[0].z - e13))) { { precise uint t = (~(e10 & v)); e16 ^= t; } break; }
      }
    } }
    { precise uint t = ((float(v & 0xFFFF) * 0.25) >= (round(float(int(uniforms[3].z)))) ? e19 : 3u); e12 ^= t; }
    [branch] if (int((uniforms[2].z ^ 16u)) < int(uint(int(uniforms[3].z) >> (683264085u & 31)))) {
      [branch] if (min(e8, e15) >= e8) {
        a ^= ((e12 + b) < (e5 >> (16u & 31)) ? e14 : (id & d));
      } else {
        v ^= uint(int(image.SampleLevel(nearest, (float2(u & 7, min(v, u) & 7) + 0.5) / 8.0, 0).w));
        b ^= ((id % (1u | 2)) % ((e0 & e4) | 2));
        e16 ^= (countbits(array[e10 & 3]));
      }
      { precise uint t = uint(max(int(uint(asfloat(e14))), int(32u))); c ^= t; }
      [branch] if ((max(e6, e10) & 3) != (uint(int(e6) >> (e11 & 31)) & 3)) {
        array[(uint(abs(int(e16)))) & 3] = (uint(abs(int(e16))));
        { uint t = e10; e10 = e8; e8 = t; }
        { precise uint t = (min(u, e17) < max(u, 1188098309u) ? uint(int(uniforms[1].z) >> (1975952433u & 31)) : uint(int(e14) >> (e11 & 31))); e19 ^= t; }
        { precise uint t = uniforms[v & 3].w; e13 ^= t; }
      } else {
        { precise uint t = ((e4 % (e18 | 2)) >> (897610934u & 31)); e12 = t; }
        e17 ^= min((e7 << (u & 31)), 32u);
        u += (countbits(uint(int(v) >> (1110518201u & 31))));
        { uint t = a; a = e6; e6 = t; }
      }
      [forcecase] switch ((u | 89223127u) & 7) {
      case 6:
      case 3: {
        v ^= u;
        [branch] if (((v ^ (((v ^ v) & 1) == 0 ? v : uniforms[0].z)) & 1) == 0) { discard; }
        break;
      }
      case 1: {
        array[(id + 65u) & 3] = uniforms[(e9 / (65535u | 1)) & 3].w;
        e0 = uint(int(image.SampleLevel(nearest, (float2((e14 >= b ? a : e13) & 7, (u - 1258549408u) & 7) + 0.5) / 8.0, 0).y));
        break;
      }
      case 0: {
        { uint t = a; a = e10; e10 = t; }
        e6 += (e13 * (e19 / (3u | 1)));
        break;
      }
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        e15 = min((e11 - 1028899634u), (e4 | d));
        e7 ^= ((e12 << (0u & 31)) - e18);
        { precise uint t = max(uint(max(int(e17), int(uniforms[3].z))), 2123988664u); e9 += t; }
        [branch] if (int((v + v)) < int(uniforms[u & 3].w)) { e0 ^= e18; break; }
      } }
      { uint t = e19; e19 = e2; e2 = t; }
      [branch] if ((a & e18) < uint(int(uniforms[2].z) >> (3663711168u & 31))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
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
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { precise uint t = uint(int(min((float(e2 & 0xFFFF) * 0.25), image.SampleLevel(nearest, (float2(e18 & 7, e17 & 7) + 0.5) / 8.0, 0).y))); e10 += t; }
    e2 += (e11 * array[id & 3]);
    [branch] if ((firstbitlow(b)) < max(e1, e15)) { { precise uint t = uint(min(int(e10), int((e15 / (i0 | 1))))); d += t; } continue; }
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
  [branch] if (((e11 % (e0 | 2)) & 3) != ((u + e5) & 3)) {
    v ^= ((v + v) >> ((v * u) & 31));
    a += e6;
    { uint t = e19; e19 = e3; e3 = t; }
    { precise uint t = ((int(e2) >= int(d) ? uniforms[2].z : a) / ((e6 * 3069264415u) | 1)); e16 = t; }
  } else {
    e3 = array[uint(int(e6) >> (u & 31)) & 3];
    e2 ^= e15;
    [branch] if ((v - v) < uint(max(int(v), int(1841647913u)))) { { precise uint t = ((id & 7) < 2 ? uint(min(int(e4), int(e17))) : uniforms[e19 & 3].w); e17 += t; } discard; }
  }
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
  { precise uint t = (b ^ 3u); e3 += t; }
  array[e12 & 3] = ((-e15) * b);
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((id & 7) < 3) {
      e0 ^= max((e13 >= e4 ? e16 : e17), (firstbitlow(e11)));
      [branch] if ((id & 7) < 5) {
        [branch] if (int((e17 / (3972072133u | 1))) >= int(u)) { { precise uint t = ((id & 7) < 3 ? e17 : e12); c ^= t; } continue; }
        { precise uint t = (e5 << (uint(min(int(e16), int(e1))) & 31)); b += t; }
        e8 = e9;
        e6 = (countbits(uint(min(int(c), int(e0)))));
      }
      e13 ^= ((e18 / (2206840717u | 1)) / ((e17 * e13) | 1));
    }
    [forcecase] switch ((e2 - e10) & 7) {
    default:
    case 1: {
      [forcecase] switch ((e19 % (32u | 2)) & 7) {
      case 7: {
        [branch] if (int((i0 | 3820617202u)) < int(v)) { e3 ^= e5; break; }
        break;
      }
      case 1: {
        e0 += ((uint(abs(int(e2)))) * u);
        e10 += e9;
        break;
      }
      case 2:
      case 4:
      case 0: {
        [branch] if ((uniforms[0].z & 3) != ((u & 65535u) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        [branch] if ((((e4 & 3) != (e3 & 3) ? e19 : e17) & 3) != (uint(min(int(e2), int(e10))) & 3)) { break; }
        e14 ^= max(array[u & 3], 3514489689u);
        break;
      }
      }
      break;
    }
    case 7: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        e2 ^= ((b / (425348941u | 1)) << (383783041u & 31));
        e5 += (uint(abs(int((uint(abs(int(e4))))))));
        [branch] if (int(v) < int(i1)) { e9 += ((~e0) - 2147483647u); break; }
      } }
      [branch] if (int(e17) >= int(((e18 & 3) != (b & 3) ? e16 : e6))) {
        [branch] if (texels.Load(int3(e10 & 7, e14 & 7, 0)).w < (u % (e11 | 2))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = e10; e10 = e4; e4 = t; }
        { precise uint t = (-(e1 + e8)); e11 = t; }
      } else {
        [branch] if ((b & 3) != (array[id & 3] & 3)) { break; }
        [branch] if ((firstbithigh(e2)) >= (firstbithigh(i0))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e9 ^= e6;
        e2 += (uint(int(e14) >> (uniforms[3].z & 31)) * (e19 << (e9 & 31)));
      }
      break;
    }
    case 5: {
      [branch] if ((id & 7) < 5) { { precise uint t = ((float(e13) > asfloat(e0) ? e16 : 65535u) | 1u); e18 ^= t; } break; }
      break;
    }
    }
    { uint t = e12; e12 = e0; e0 = t; }
    [branch] if ((((i0 < i0 ? i0 : v) ^ (i0 & v)) & 1) == 0) {
      [branch] if (int((d % (u | 2))) >= int(uint(int(i0) >> (v & 31)))) { array[((v & 3) != (a & 3) ? e5 : e14) & 3] = ((e2 >> (e17 & 31)) - 2066692951u); continue; }
      { precise uint t = (firstbitlow(array[e10 & 3])); e14 = t; }
      a ^= ((e7 % (id | 2)) * max(e0, e3));
      [branch] if (((int(u) >= int(v) ? i0 : uniforms[1].z) & 3) != ((uniforms[3].z - uniforms[1].z) & 3)) {
        array[e18 & 3] = (-(~e11));
        { uint t = e16; e16 = e6; e6 = t; }
        e0 += uint(int(image.SampleLevel(nearest, (float2(((id & 7) < 4 ? e11 : id) & 7, e13 & 7) + 0.5) / 8.0, 0).x));
        { precise uint t = v; e5 += t; }
      }
    } else {
      e19 += uniforms[uniforms[0].z & 3].w;
    }
  } }
  { precise uint t = v; e7 ^= t; }
  e18 = min(b, 2505701535u);
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((d - 32u)) < int((v ^ 1953675138u))) {
      { precise uint t = e3; e0 += t; }
      [branch] if ((uint(min(int(u), int(3520408174u))) & 3) != ((uint(abs(int(a)))) & 3)) { e1 += (max(i0, e15) | max(e14, 2147483647u)); continue; }
    }
    b += (e6 << ((e0 / (e8 | 1)) & 31));
    [forcecase] switch (uniforms[e3 & 3].w & 7) {
    default: {
      { precise uint t = (e19 | 32u); e18 += t; }
      [branch] if (int(e1) >= int(u)) { e12 += (e8 & (e8 & 1644948781u)); break; }
      break;
    }
    case 1: {
      [branch] if ((id & 7) < 6) { { uint t = e1; e1 = e19; e19 = t; } break; }
      break;
    }
    case 3: {
      array[(e3 >> (uniforms[2].z & 31)) & 3] = ((b / (2172625910u | 1)) / ((c + 7u) | 1));
      [forcecase] switch (array[e7 & 3] & 7) {
      case 7: {
        e2 += uniforms[2].z;
        [branch] if (((uniforms[e4 & 3].w ^ min(e18, e10)) & 1) == 0) { { precise uint t = ((e8 >= u ? c : a) >= (e9 / (1424420931u | 1)) ? min(e15, e17) : (float(e3) >= float(int(e4)) ? e16 : 4294967295u)); e10 += t; } break; }
        break;
      }
      case 4: {
        e1 ^= ((e1 >> (4294967295u & 31)) * 2806581926u);
        e11 ^= d;
        break;
      }
      case 1: {
        e10 += ((firstbitlow(e7)) << (e9 & 31));
        [branch] if (e12 >= min(e9, e17)) { { precise uint t = ((d - e17) % ((reversebits(e0)) | 2)); c += t; } break; }
        break;
      }
      case 0: {
        e15 ^= ((e1 % (e3 | 2)) - 2520166490u);
        { precise uint t = array[(e13 - e10) & 3]; e0 = t; }
        break;
      }
      default: {
        e15 += (e9 << (4270175385u & 31));
        break;
      }
      }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (((u ^ e5) & 1) == 0) { e18 = e16; break; }
    } }
  } }
  e5 += ((e18 ^ 4214335640u) & max(id, e8));
  [branch] if (min(e0, e8) >= e3) {
    [forcecase] switch ((uniforms[3].z << (1097093620u & 31)) & 7) {
    case 7: {
      array[e6 & 3] = uint(int(image.SampleLevel(nearest, (float2((c | 32u) & 7, uniforms[e14 & 3].w & 7) + 0.5) / 8.0, 0).w));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = e7; e7 = e9; e9 = t; }
      } }
      break;
    }
    case 2:
    case 0: {
      [branch] if ((u & u) >= (uniforms[2].z - uniforms[0].z)) {
        { precise uint t = ((~e19) - 16u); e0 ^= t; }
        d ^= uniforms[2].z;
        e18 += uniforms[id & 3].w;
      }
      break;
    }
    case 5:
    case 1: {
      e3 = ((e5 >> (2147483648u & 31)) + e17);
      e15 += min(e16, uint(max(int(c), int(v))));
      break;
    }
    }
    a = (uint(int(image.SampleLevel(nearest, (float2(c & 7, d & 7) + 0.5) / 8.0, 0).y)) % ((e14 % (5u | 2)) | 2));
  } else {
    [branch] if (((uniforms[2].z ^ (~u)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        e11 = ((e16 << (3475362149u & 31)) | 16u);
        [branch] if (int(uint(max(int(e6), int(e18)))) < int(array[e5 & 3])) { continue; }
      } }
      e10 += uint(int((u | 2147483648u)) >> (3323596870u & 31));
    } else {
      [branch] if (((e14 >= e19 ? e18 : e0) & 3) != (e13 & 3)) {
        { precise uint t = e8; e13 += t; }
        v += (countbits(max(u, uniforms[3].z)));
        v = (v ^ 293176898u);
        array[(uint(abs(int(e13)))) & 3] = v;
      } else {
        { uint t = e0; e0 = e13; e13 = t; }
        e3 ^= texels.Load(int3((firstbitlow(e3)) & 7, (b >> (c & 31)) & 7, 0)).z;
      }
      e5 ^= ((v & 3419747207u) - uint(int(e2) >> (e0 & 31)));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int((firstbitlow(e13))) >= int((e19 & e18))) { v = ((v | 2147483648u) % (16777215u | 2)); break; }
        [branch] if (i0 >= e14) { break; }
        e1 ^= e1;
      } }
    }
    e17 = (uint(min(int(e18), int(32u))) >> (e4 & 31));
  }
  e13 += (countbits((e9 ^ a)));
  [branch] if (int((v / (3671684048u | 1))) < int(v)) {
    [branch] if (texels.Load(int3(id & 7, e12 & 7, 0)).z >= uint(min(int(e1), int(4133115556u)))) {
      e8 = ((e1 & e6) << (d & 31));
    }
  } else {
    { precise uint t = uint(max(int(u), int(164288421u))); e16 = t; }
  }
  [branch] if ((id & 7) < 6) {
    [branch] if ((id & 7) < 3) {
      { precise uint t = e7; e8 ^= t; }
      u = uniforms[v & 3].w;
    }
    e8 += ((id & 7) < 6 ? (e2 | 722721186u) : uniforms[v & 3].w);
    [branch] if ((e7 & 641u) >= uint(max(int(e10), int(id)))) { v = ((-u) ^ (v << (u & 31))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    { precise uint t = (((e7 ^ array[e3 & 3]) & 1) == 0 ? d : (firstbitlow(u))); e10 ^= t; }
  }
  e9 = e17;
  array[(countbits(uniforms[1].z)) & 3] = ((e5 & e9) ^ 65u);
  { precise uint t = ((e11 << (2147483647u & 31)) << ((e13 | 3u) & 31)); a += t; }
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
      [branch] if (int((uniforms[1].z ^ b)) < int(uint(int(e1) >> (e9 & 31)))) {
        e0 = ((b >> (b & 31)) ^ uint(min(int(e3), int(u))));
        { uint t = e18; e18 = d; d = t; }
      } else {
        a ^= ((((b / (3763711463u | 1)) ^ uint(int(e4) >> (3066994781u & 31))) & 1) == 0 ? (int(e16) >= int(uniforms[1].z) ? uniforms[1].z : e11) : (e9 & e14));
        e1 = e8;
      }
      [branch] if (int(texels.Load(int3(u & 7, uniforms[1].z & 7, 0)).z) < int((i0 & 441940983u))) { e4 ^= (array[e4 & 3] & (e7 & e18)); break; }
    } }
    [branch] if (((v + e4) & 3) != ((e15 << (126724539u & 31)) & 3)) {
      [branch] if (int(((id & 7) < 3 ? e15 : e17)) < int((e8 & a))) { v = ((texels.Load(int3(v & 7, u & 7, 0)).z & 3) != (uniforms[0].z & 3) ? uint(int(image.SampleLevel(nearest, (float2(u & 7, u & 7) + 0.5) / 8.0, 0).w)) : (uniforms[2].z & v)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v = (firstbithigh((countbits(v))));
      e0 = e7;
    }
  }
  [branch] if (((max(uniforms[1].z, u) ^ max(uniforms[3].z, uniforms[0].z)) & 1) == 0) {
    [branch] if (((uint(int(image.SampleLevel(nearest, (float2(id & 7, e16 & 7) + 0.5) / 8.0, 0).y)) ^ e8) & 1) == 0) {
      array[(d | 2452110708u) & 3] = uint(max(int(uint(min(int(e17), int(e10)))), int(0u)));
      [branch] if (((~v) & 3) != (e6 & 3)) {
        { precise uint t = max((e16 >> (e5 & 31)), 3532387117u); e10 ^= t; }
        e0 = e4;
      }
      e9 ^= e14;
    }
  } else {
    v = uint(max(int(max(u, 255u)), int(3223398205u)));
    { precise uint t = max((uint(abs(int(e2)))), e0); d ^= t; }
    { precise uint t = array[(e10 % (u | 2)) & 3]; e14 += t; }
  }
  e18 ^= e4;
  { precise uint t = (array[uniforms[2].z & 3] & max(a, e12)); e9 += t; }
  { precise uint t = (((id & 7) < 1 ? e11 : d) / (1706571877u | 1)); c += t; }
  { precise uint t = uniforms[2].z; e17 = t; }
  e3 = e0;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (uniforms[e1 & 3].w >= e0) { { precise uint t = e9; e9 ^= t; } continue; }
  } }
  e11 = (~(id / (e8 | 1)));
  { precise uint t = uniforms[uint(min(int(e19), int(e5))) & 3].w; e9 ^= t; }
  b ^= e13;
  a = b;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    e18 += array[(v < e2 ? e6 : e0) & 3];
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (((uniforms[1].z * 2632966651u) & 3) != ((e12 >> (e5 & 31)) & 3)) {
        array[(v + 641u) & 3] = uint(int(image.SampleLevel(nearest, (float2(e12 & 7, (((e16 ^ e2) & 1) == 0 ? e1 : e16) & 7) + 0.5) / 8.0, 0).y));
        array[min(e10, e16) & 3] = e14;
        { uint t = e16; e16 = e7; e7 = t; }
      }
      [branch] if ((((i0 < uniforms[2].z ? u : uniforms[0].z) ^ texels.Load(int3(i1 & 7, i1 & 7, 0)).x) & 1) == 0) {
        e19 ^= texels.Load(int3((e3 + 55984304u) & 7, (i1 * e17) & 7, 0)).x;
        a ^= max((-e10), (e5 % (e5 | 2)));
        [branch] if (((i1 - i0) & 3) != ((int(a) >= int(e9) ? e2 : e12) & 3)) { continue; }
        e1 += ((i0 % (4219053029u | 2)) << ((e2 >= e4 ? b : c) & 31));
      } else {
        e5 = (((id & 7) < 4 ? a : u) + 2u);
      }
    } }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        [branch] if (int(uint(min(int(e16), int(i1)))) >= int(a)) { e8 = e6; break; }
        u ^= ((firstbithigh(i1)) - uniforms[u & 3].w);
        [branch] if ((e2 % (e2 | 2)) >= (~e4)) { u ^= u; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if ((uniforms[u & 3].w & 3) != ((u ^ 266855412u) & 3)) {
        [branch] if (uint(min(int(e5), int(2147483648u))) < e1) { break; }
        e15 = max((reversebits(d)), 4294967280u);
        b = (firstbithigh(uint(min(int(u), int(c)))));
        e3 ^= (e3 < e9 ? id : ((e1 & 3) != (i0 & 3) ? e6 : e13));
      } else {
        v ^= ((u ^ v) >> (3078425197u & 31));
      }
      [branch] if (int(uint(min(int(i1), int(i0)))) < int(v)) { break; }
      [branch] if (int(texels.Load(int3(e6 & 7, e9 & 7, 0)).y) >= int((~v))) {
        { precise uint t = ((b - e17) >= (reversebits(i1)) ? uint(int(float(e3))) : uint(int(float(i0)))); e7 ^= t; }
        { precise uint t = ((e5 & e2) ^ 275628007u); e1 += t; }
      } else {
        v ^= texels.Load(int3(i1 & 7, (i0 >= i1 ? i1 : v) & 7, 0)).x;
        e9 += (uint(abs(int((e8 + e7)))));
        u += (firstbitlow((u / (1133071234u | 1))));
        e1 += uint(int(image.SampleLevel(nearest, (float2((e4 + e13) & 7, (firstbithigh(e11)) & 7) + 0.5) / 8.0, 0).y));
      }
    } }
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 60;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
