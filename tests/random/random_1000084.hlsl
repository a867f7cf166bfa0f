cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<float4> approximate : register(u2);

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
  v += ((v + u) | 2796519502u);
  array[((id & 7) < 2 ? e8 : id) & 3] = ((id & 3) != (uniforms[e9 & 3].w & 3) ? (firstbithigh(e2)) : e12);
  [branch] if ((id & 7) < 1) { { precise uint t = (min(u, uniforms[2].z) >> ((e4 + 2341896789u) & 31)); e7 += t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  e10 = e13;
  [branch] if (int(((e18 & 3) != (e6 & 3) ? uniforms[1].z : id)) >= int(e1)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint t = e11; e11 = e13; e13 = t; }
  [branch] if (uniforms[e7 & 3].w >= (~e5)) { a ^= (reversebits(e5)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((e9 / (1773100864u | 1)) >= d) {
    [branch] if (int((b ^ e13)) >= int(min(v, e6))) {
      e12 += ((e15 ^ e13) | uint(int(image.SampleLevel(nearest, (float2(u & 7, u & 7) + 0.5) / 8.0, 0).w)));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        e14 = e4;
        { precise uint t = uint(max(int((e10 * 3110234875u)), int((e15 % (d | 2))))); e0 += t; }
        e9 += (firstbithigh((e0 >> (2816481839u & 31))));
        { precise uint t = ((uint(abs(int(v)))) / ((e3 & e11) | 1)); e17 = t; }
      } }
    } else {
      [branch] if ((e7 & 3) != ((e0 + 3362286108u) & 3)) {
        [branch] if ((id & 7) < 3) { u += (reversebits(uniforms[0].z)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = ((((e18 >> (e18 & 31)) ^ (e15 | e17)) & 1) == 0 ? (e4 ^ 1664601067u) : (int(c) < int(e1) ? e18 : d)); e8 = t; }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a += d;
      } }
      [branch] if (int((((e4 ^ e2) & 1) == 0 ? e9 : e15)) < int(array[e12 & 3])) {
        e5 ^= (int(uint(max(int(e17), int(e9)))) < int(e10) ? (e4 | e10) : texels.Load(int3(u & 7, e9 & 7, 0)).x);
        e14 = max(e6, e8);
        a = (~(uniforms[2].z >> (e6 & 31)));
        { precise uint t = (c << (texels.Load(int3(e17 & 7, e2 & 7, 0)).x & 31)); c ^= t; }
      } else {
        a += uint(max(int(e17), int(uint(max(int(e6), int(uniforms[3].z))))));
        e4 = ((int(e9) >= int(uniforms[2].z) ? v : e17) << (16u & 31));
      }
      e16 ^= ((((e6 ^ e18) & 1) == 0 ? v : e18) - 4294967280u);
    }
    array[min(e18, e0) & 3] = ((int(e7) >= int(e17) ? e6 : e12) + e1);
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch ((int(i0) >= int(e16) ? uniforms[3].z : b) & 7) {
      case 3: {
        array[(e11 >> (0u & 31)) & 3] = ((id & 7) < 4 ? array[e9 & 3] : (uniforms[2].z | e10));
        break;
      }
      case 0: {
        [branch] if ((uniforms[1].z >> (v & 31)) < (u | uniforms[0].z)) { e11 ^= (firstbitlow(uint(int(image.SampleLevel(nearest, (float2(id & 7, v & 7) + 0.5) / 8.0, 0).y)))); break; }
        break;
      }
      case 5: {
        { precise uint t = ((e18 % (e17 | 2)) - (e2 & d)); e11 ^= t; }
        [branch] if (int((e8 ^ e6)) >= int(uint(int(e2) >> (1448397536u & 31)))) { break; }
        break;
      }
      default: {
        { precise uint t = (int(e15) < int((firstbithigh(e1))) ? (e9 / (64u | 1)) : texels.Load(int3(u & 7, b & 7, 0)).x); e14 += t; }
        break;
      }
      case 4: {
        { precise uint t = ((c & 3050733181u) % (3787370786u | 2)); e4 ^= t; }
        break;
      }
      case 1: {
        { precise uint t = max((d & 2147483647u), 4294967295u); d ^= t; }
        [branch] if ((((uniforms[3].z % (v | 2)) ^ min(v, 746987712u)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } }
    array[(reversebits(uniforms[1].z)) & 3] = (uint(abs(int(texels.Load(int3(e19 & 7, a & 7, 0)).z))));
  } else {
    e4 = ((e15 % (e15 | 2)) >> (uint(max(int(e18), int(e6))) & 31));
    [branch] if ((((e0 | 3u) ^ (e15 & 4294967295u)) & 1) == 0) {
      array[array[d & 3] & 3] = e10;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { uint t = e0; e0 = d; d = t; }
        u ^= (i0 & (v + 2438456133u));
        e13 = array[(e13 + 3385939869u) & 3];
      } }
      [branch] if (((v ^ uint(int(image.SampleLevel(nearest, (float2(uniforms[1].z & 7, v & 7) + 0.5) / 8.0, 0).x))) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((((uniforms[0].z << (u & 31)) ^ (uint(abs(int(uniforms[0].z))))) & 1) == 0) {
        c ^= uint(int((e12 << (3546962502u & 31))) >> (uint(max(int(e6), int(u))) & 31));
        [branch] if ((((uniforms[1].z / (v | 1)) ^ (uniforms[0].z - uniforms[3].z)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += uint(max(int(uniforms[uniforms[1].z & 3].w), int(3968477990u)));
      } else {
        array[(e11 << (a & 31)) & 3] = array[(e9 & 64u) & 3];
        [branch] if (max(e0, e13) >= array[c & 3]) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } else {
      [branch] if (int((id << (u & 31))) < int((reversebits(e15)))) {
        e15 = ((((e18 + 65u) ^ uint(max(int(e11), int(2386482270u)))) & 1) == 0 ? (e3 >> (7u & 31)) : (id >> (2203323026u & 31)));
        array[(~e12) & 3] = e19;
        e6 += (int((int(uniforms[0].z) >= int(e3) ? e17 : a)) >= int((firstbithigh(e14))) ? (e2 | 1u) : ((id & 7) < 6 ? e8 : e4));
      }
    }
    { uint t = e7; e7 = e4; e4 = t; }
  }
  c += ((uniforms[3].z % (e1 | 2)) >= array[e8 & 3] ? (e0 / (e13 | 1)) : (e14 * 2147483647u));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((c - 65535u) >= (firstbithigh(uniforms[2].z))) {
        [branch] if (int(min(e15, e2)) >= int(array[e11 & 3])) { { precise uint t = e13; e6 = t; } break; }
        array[(e0 - 2366595336u) & 3] = (uint(max(int(e3), int(e13))) % (uint(max(int(id), int(e14))) | 2));
      } else {
        v = uint(max(int((~u)), int((i1 / (3885222913u | 1)))));
        [branch] if (((uint(min(int(c), int(e9))) ^ texels.Load(int3(c & 7, e18 & 7, 0)).y) & 1) == 0) { break; }
      }
    } }
    [branch] if ((uint(int(u) >> (u & 31)) & 3) != ((v | 2147483648u) & 3)) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        e13 ^= (e14 - (a / (e6 | 1)));
        { uint t = e6; e6 = d; d = t; }
        [branch] if (u < (i0 & i1)) { e17 ^= (b ^ 641u); break; }
        e9 = (e8 << (16u & 31));
      } }
      { uint t = e13; e13 = e5; e5 = t; }
    } else {
      { precise uint t = array[(countbits(e15)) & 3]; e7 ^= t; }
      [branch] if (int(texels.Load(int3(e18 & 7, v & 7, 0)).w) >= int(uniforms[u & 3].w)) { break; }
      e12 += (array[e0 & 3] ^ min(uniforms[3].z, 3543663669u));
    }
  } }
  { uint t = e7; e7 = e14; e14 = t; }
  e9 += ((int(u) < int(u) ? e16 : d) % (uint(max(int(e15), int(a))) | 2));
  e2 ^= (((id & 7) < 3 ? id : e6) * e5);
  [branch] if ((((e4 | e7) ^ (a < e2 ? e10 : e11)) & 1) == 0) {
    [forcecase] switch ((v + u) & 7) {
    case 2: {
      e10 += (texels.Load(int3(v & 7, e12 & 7, 0)).z * (id * e15));
      break;
    }
    case 1: {
      e12 = e14;
      [branch] if (uint(min(int(d), int(e0))) < (firstbitlow(e8))) {
        { precise uint t = array[(e7 % (e1 | 2)) & 3]; d ^= t; }
        b += ((uniforms[3].z / (2595330211u | 1)) | e5);
        e8 = (max(e17, e11) / (92918504u | 1));
      }
      break;
    }
    case 6: {
      u = (uniforms[2].z - 64u);
      e2 ^= ((a + d) + (e17 / (e12 | 1)));
      break;
    }
    case 7: {
      { precise uint t = v; e7 = t; }
      e2 = ((e17 | e7) << (uint(int(image.SampleLevel(nearest, (float2(e10 & 7, e17 & 7) + 0.5) / 8.0, 0).z)) & 31));
      break;
    }
    default: {
      [branch] if ((v & 3) != (uniforms[v & 3].w & 3)) {
        e19 += e8;
        v += ((u & 3) != (u & 3) ? uniforms[0].z : (uniforms[2].z / (v | 1)));
        e10 = (countbits((u < e7 ? e6 : d)));
        c = ((e6 + 0u) + 2u);
      }
      e3 = e8;
      break;
    }
    case 0: {
      e15 = (min(a, 3667709594u) | (e17 ^ uniforms[1].z));
      e16 ^= uint(int(uint(min(int(v), int(e0)))) >> (973308654u & 31));
      break;
    }
    }
    [branch] if (int((int(u) < int(v) ? u : u)) >= int(v)) {
      a = ((e12 ^ e18) << ((e3 / (3584515625u | 1)) & 31));
      { precise uint t = array[uniforms[u & 3].w & 3]; e13 += t; }
      e6 += uint(int(image.SampleLevel(nearest, (float2((a / (e5 | 1)) & 7, (uniforms[2].z >> (c & 31)) & 7) + 0.5) / 8.0, 0).z));
      e7 += (((uniforms[2].z & 3) != (e10 & 3) ? e3 : e8) / (1958568636u | 1));
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        e15 += (max(i1, e13) << ((e4 ^ 1818320696u) & 31));
        { uint t = e18; e18 = e1; e1 = t; }
        v = uint(max(int((i1 << (i0 & 31))), int(v)));
      } }
      e7 ^= ((int(e11) >= int(e10) ? e19 : e13) - 4143853827u);
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        e14 ^= ((e19 % (674720794u | 2)) >= (~e16) ? v : (e13 & e15));
        e17 ^= (firstbitlow(uint(int(e3) >> (e5 & 31))));
        v ^= uint(min(int((firstbithigh(i1))), int(2u)));
      } }
      [branch] if ((uint(max(int(e6), int(id))) & 3) != (array[id & 3] & 3)) { e6 = e18; continue; }
    } }
  } else {
    [forcecase] switch ((e9 * 255u) & 7) {
    case 0: {
      [branch] if ((min(e18, e17) & 3) != (array[e0 & 3] & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      { precise uint t = e8; e12 = t; }
      [branch] if (int((e3 & 2118438124u)) < int((e6 >> (e3 & 31)))) {
        array[uint(min(int(e4), int(v))) & 3] = ((c & d) + 2u);
      } else {
        e15 += max((e16 * 273500228u), 1269770701u);
        u ^= ((v - 2576523196u) >> (u & 31));
      }
      break;
    }
    case 5: {
      e1 ^= uniforms[2].z;
      { uint t = e18; e18 = e19; e19 = t; }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (e5 >= uint(int(image.SampleLevel(nearest, (float2(e13 & 7, e3 & 7) + 0.5) / 8.0, 0).y))) { continue; }
        array[(~i0) & 3] = (((id & 7) < 2 ? b : e6) - (e15 & e10));
        { precise uint t = uniforms[uint(int(c) >> (e18 & 31)) & 3].w; e17 += t; }
      } }
      break;
    }
    }
    [forcecase] switch (uint(int(image.SampleLevel(nearest, (float2(e19 & 7, e8 & 7) + 0.5) / 8.0, 0).w)) & 7) {
    case 6: {
      [branch] if ((-e10) < ((v & 3) != (e18 & 3) ? e11 : e8)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u ^= ((countbits(uniforms[3].z)) - uniforms[uniforms[3].z & 3].w);
      break;
    }
    case 2:
    case 3: {
      [forcecase] switch ((-b) & 7) {
      case 1: {
        [branch] if (int(texels.Load(int3(uniforms[3].z & 7, uniforms[1].z & 7, 0)).x) >= int(uniforms[uniforms[2].z & 3].w)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e16 ^= (max(e9, 192618127u) >> (e2 & 31));
        break;
      }
      default: {
        { precise uint t = ((e16 < e0 ? e8 : u) % (array[e3 & 3] | 2)); a = t; }
        { uint t = e0; e0 = a; a = t; }
        break;
      }
      case 2: {
        [branch] if ((id & 7) < 3) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        array[(e4 - e7) & 3] = (uint(min(int(v), int(e10))) & (v >> (271028115u & 31)));
        break;
      }
      case 0: {
        { precise uint t = max((v % (e15 | 2)), texels.Load(int3(e9 & 7, e11 & 7, 0)).x); e0 += t; }
        break;
      }
      }
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = ((e6 - 2u) % (1901838649u | 2)); d += t; }
        e10 += ((id & 7) < 1 ? (e19 << (id & 31)) : (a >> (724387465u & 31)));
        [branch] if (int((firstbithigh(u))) < int((u >> (u & 31)))) { { precise uint t = max((e0 % (e11 | 2)), 2888839045u); e13 = t; } continue; }
      } }
      { uint t = e5; e5 = e18; e18 = t; }
      break;
    }
    }
    e5 += (reversebits(((id & 7) < 3 ? e15 : e13)));
    { precise uint t = (e15 << (64u & 31)); e11 = t; }
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
