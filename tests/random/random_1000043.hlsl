// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  uint4 e0 = source[(id + 1) % 42] * 3u + a;
  uint4 e1 = source[(id + 2) % 42] * 5u + e0.yzwx;
  uint4 e2 = source[(id + 3) % 42] * 7u + e1.yzwx;
  uint4 e3 = source[(id + 4) % 42] * 9u + e2.yzwx;
  uint4 e4 = source[(id + 5) % 42] * 11u + e3.yzwx;
  uint4 e5 = source[(id + 6) % 42] * 13u + e4.yzwx;
  uint4 e6 = source[(id + 7) % 42] * 15u + e5.yzwx;
  uint4 e7 = source[(id + 8) % 42] * 17u + e6.yzwx;
  uint4 e8 = source[(id + 9) % 42] * 19u + e7.yzwx;
  uint4 e9 = source[(id + 10) % 42] * 21u + e8.yzwx;
  uint4 e10 = source[(id + 11) % 42] * 23u + e9.yzwx;
  uint4 e11 = source[(id + 12) % 42] * 25u + e10.yzwx;
  uint4 e12 = source[(id + 13) % 42] * 27u + e11.yzwx;
  uint4 e13 = source[(id + 14) % 42] * 29u + e12.yzwx;
  uint4 e14 = source[(id + 15) % 42] * 31u + e13.yzwx;
  uint4 e15 = source[(id + 16) % 42] * 33u + e14.yzwx;
  uint4 e16 = source[(id + 17) % 42] * 35u + e15.yzwx;
  uint4 e17 = source[(id + 18) % 42] * 37u + e16.yzwx;
  uint4 e18 = source[(id + 19) % 42] * 39u + e17.yzwx;
  uint4 e19 = source[(id + 20) % 42] * 41u + e18.yzwx;
  uint4 e20 = source[(id + 21) % 42] * 43u + e19.yzwx;
  uint4 e21 = source[(id + 22) % 42] * 45u + e20.yzwx;
  uint4 e22 = source[(id + 23) % 42] * 47u + e21.yzwx;
  uint4 e23 = source[(id + 24) % 42] * 49u + e22.yzwx;
  uint4 e24 = source[(id + 25) % 42] * 51u + e23.yzwx;
  uint4 e25 = source[(id + 26) % 42] * 53u + e24.yzwx;
  uint4 e26 = source[(id + 27) % 42] * 55u + e25.yzwx;
  uint4 e27 = source[(id + 28) % 42] * 57u + e26.yzwx;
  uint4 e28 = source[(id + 29) % 42] * 59u + e27.yzwx;
  uint4 e29 = source[(id + 30) % 42] * 61u + e28.yzwx;
  uint4 e30 = source[(id + 31) % 42] * 63u + e29.yzwx;
  uint4 e31 = source[(id + 32) % 42] * 65u + e30.yzwx;
  uint4 e32 = source[(id + 33) % 42] * 67u + e31.yzwx;
  uint4 e33 = source[(id + 34) % 42] * 69u + e32.yzwx;
  uint4 e34 = source[(id + 35) % 42] * 71u + e33.yzwx;
  uint4 e35 = source[(id + 36) % 42] * 73u + e34.yzwx;
  uint4 e36 = source[(id + 37) % 42] * 75u + e35.yzwx;
  uint4 e37 = source[(id + 38) % 42] * 77u + e36.yzwx;
  uint4 e38 = source[(id + 39) % 42] * 79u + e37.yzwx;
  uint4 e39 = source[(id + 40) % 42] * 81u + e38.yzwx;
  uint4 e40 = source[(id + 41) % 42] * 83u + e39.yzwx;
  uint4 e41 = source[(id + 42) % 42] * 85u + e40.yzwx;
  uint4 e42 = source[(id + 43) % 42] * 87u + e41.yzwx;
  uint4 e43 = source[(id + 44) % 42] * 89u + e42.yzwx;
  uint4 e44 = source[(id + 45) % 42] * 91u + e43.yzwx;
  uint4 e45 = source[(id + 46) % 42] * 93u + e44.yzwx;
  uint4 e46 = source[(id + 47) % 42] * 95u + e45.yzwx;
  uint4 e47 = source[(id + 48) % 42] * 97u + e46.yzwx;
  uint4 e48 = source[(id + 49) % 42] * 99u + e47.yzwx;
  uint4 e49 = source[(id + 50) % 42] * 101u + e48.yzwx;
  uint4 e50 = source[(id + 51) % 42] * 103u + e49.yzwx;
  uint4 e51 = source[(id + 52) % 42] * 105u + e50.yzwx;
  uint4 e52 = source[(id + 53) % 42] * 107u + e51.yzwx;
  uint4 e53 = source[(id + 54) % 42] * 109u + e52.yzwx;
  uint4 e54 = source[(id + 55) % 42] * 111u + e53.yzwx;
  uint4 e55 = source[(id + 56) % 42] * 113u + e54.yzwx;
  uint4 e56 = source[(id + 57) % 42] * 115u + e55.yzwx;
  uint4 e57 = source[(id + 58) % 42] * 117u + e56.yzwx;
  uint4 e58 = source[(id + 59) % 42] * 119u + e57.yzwx;
  uint4 e59 = source[(id + 60) % 42] * 121u + e58.yzwx;
  uint4 e60 = source[(id + 61) % 42] * 123u + e59.yzwx;
  uint4 e61 = source[(id + 62) % 42] * 125u + e60.yzwx;
  uint4 e62 = source[(id + 63) % 42] * 127u + e61.yzwx;
  uint4 e63 = source[(id + 64) % 42] * 129u + e62.yzwx;
  uint4 e64 = source[(id + 65) % 42] * 131u + e63.yzwx;
  uint4 e65 = source[(id + 66) % 42] * 133u + e64.yzwx;
  uint4 e66 = source[(id + 67) % 42] * 135u + e65.yzwx;
  uint4 e67 = source[(id + 68) % 42] * 137u + e66.yzwx;
  uint4 e68 = source[(id + 69) % 42] * 139u + e67.yzwx;
  uint4 e69 = source[(id + 70) % 42] * 141u + e68.yzwx;
  uint4 e70 = source[(id + 71) % 42] * 143u + e69.yzwx;
  uint4 e71 = source[(id + 72) % 42] * 145u + e70.yzwx;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((e51.y % (i0 | 2)) < (e62.z & e30.y)) {
      [branch] if ((-i0) >= (int(i0) < int(i0) ? u : uniforms[1].z)) { break; }
    } else {
      e13.x = max((((b ^ e60.w) & 1) == 0 ? e48.y : u), (u ^ e13.y));
      [branch] if (int(e10.y) >= int((uniforms[0].z - e70.y))) { { precise uint t = uint(int(asfloat(e9.y))); e29.w ^= t; } break; }
    }
    [forcecase] switch ((-d) & 7) {
    case 0: {
      e51.x ^= (firstbithigh((int(e27.w) >= int(uniforms[0].z) ? e7.w : v)));
      e67.z += max((uint(abs(int(e52.x)))), (e68.y & e69.y));
      break;
    }
    default: {
      [branch] if ((id & 7) < 4) { break; }
      break;
    }
    case 4: {
      array[texels.Load(int3(e4.z & 7, e71.x & 7, 0)).z & 3] = e47.x;
      break;
    }
    case 2: {
      e68.w += (e39.y % ((e68.z >> (i0 & 31)) | 2));
      break;
    }
    }
    [branch] if (((((v & 3) != (v & 3) ? u : u) ^ (v / (2147483647u | 1))) & 1) == 0) {
      { precise uint t = (uint(int(e41.y) >> (2282830110u & 31)) ^ uint(int(image.SampleLevel(nearest, (float2(e69.w & 7, e8.y & 7) + 0.5) / 8.0, 0).x))); e34.z = t; }
      e59.x = (uniforms[e39.w & 3].w % (e58.z | 2));
    }
    [forcecase] switch (texels.Load(int3(e71.z & 7, e21.z & 7, 0)).z & 7) {
    case 2: {
      [branch] if (int(u) >= int(min(u, i0))) { break; }
      { precise uint t = e65.y; e42.x ^= t; }
      break;
    }
    case 7:
    case 0: {
      e8.w ^= e22.w;
      break;
    }
    default: {
      { precise uint t = (uint(int(b) >> (e56.z & 31)) >> ((e31.w % (e9.w | 2)) & 31)); e25.w ^= t; }
      [branch] if (int(array[e6.w & 3]) >= int(e2.z)) { discard; }
      break;
    }
    case 3: {
      [branch] if (i0 < (uniforms[3].z % (v | 2))) { e14.z += (countbits(uint(int(e43.x) >> (4164689412u & 31)))); break; }
      [branch] if (((uniforms[0].z >> (u & 31)) & 3) != ((e36.w ^ e35.z) & 3)) { { precise uint t = uint(int(min(min((float(u & 0xFFFF) * 0.25), asfloat(i0)), (round(float(int(e12.w))))))); e1.z ^= t; } break; }
      break;
    }
    }
  } }
  array[(e45.x / (e17.w | 1)) & 3] = e71.w;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (texels.Load(int3(i0 & 7, uniforms[1].z & 7, 0)).x & 7) {
    case 2:
    case 3: {
      array[e69.x & 3] = (e0.z / (1030856350u | 1));
      e63.z += texels.Load(int3((e8.y % (1489022362u | 2)) & 7, (reversebits(e25.x)) & 7, 0)).z;
      break;
    }
    default: {
      [branch] if (int(max(uniforms[2].z, e63.x)) < int(uniforms[2].z)) { break; }
      array[(firstbithigh(e20.w)) & 3] = (max(e62.y, 1369972490u) % ((reversebits(u)) | 2));
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      e6.x ^= (e30.x & 32u);
      v += uniforms[(v & u) & 3].w;
    } }
  } }
  [branch] if ((max(e5.w, e28.z) & 3) != (e16.x & 3)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      e17.x += max(uint(max(int(e2.z), int(1151382472u))), (uint(abs(int(e16.x)))));
      { precise uint t = e6.w; e56.w = t; }
      array[(e62.z & v) & 3] = ((((v << (uniforms[0].z & 31)) ^ min(i0, 1325806290u)) & 1) == 0 ? (countbits(e43.x)) : uniforms[e25.y & 3].w);
      e64.y += e32.y;
    } }
    array[uint(min(int(e36.x), int(e33.y))) & 3] = e6.y;
    { uint t = e66.w; e66.w = e14.x; e14.x = t; }
    v ^= uint(min(int((reversebits(v))), int((~v))));
  } else {
    { uint t = e21.z; e21.z = e27.z; e27.z = t; }
    { precise uint t = (u + 1883417206u); e41.x += t; }
    e21.y += ((firstbithigh(e26.z)) % ((e39.w % (1u | 2)) | 2));
    [forcecase] switch (uniforms[u & 3].w & 7) {
    case 6:
    case 1: {
      e65.x ^= ((e54.y << (1920490506u & 31)) & e12.x);
      e71.x = ((e69.w | 3609338538u) + uint(int(e69.z) >> (3682795021u & 31)));
      break;
    }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19 + 41 * e20 + 43 * e21 + 45 * e22 + 47 * e23 + 49 * e24 + 51 * e25 + 53 * e26 + 55 * e27 + 57 * e28 + 59 * e29 + 61 * e30 + 63 * e31 + 65 * e32 + 67 * e33 + 69 * e34 + 71 * e35 + 73 * e36 + 75 * e37 + 77 * e38 + 79 * e39 + 81 * e40 + 83 * e41 + 85 * e42 + 87 * e43 + 89 * e44 + 91 * e45 + 93 * e46 + 95 * e47 + 97 * e48 + 99 * e49 + 101 * e50 + 103 * e51 + 105 * e52 + 107 * e53 + 109 * e54 + 111 * e55 + 113 * e56 + 115 * e57 + 117 * e58 + 119 * e59 + 121 * e60 + 123 * e61 + 125 * e62 + 127 * e63 + 129 * e64 + 131 * e65 + 133 * e66 + 135 * e67 + 137 * e68 + 139 * e69 + 141 * e70 + 143 * e71;
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = min((d >> (id & 31)), 1269655963u); b += t; }
  [branch] if (int(uint(max(int(id), int(b)))) < int((reversebits(a)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    b += (reversebits((a << (0u & 31))));
    d ^= (uint(min(int(id), int(c))) >> ((id / (id | 1)) & 31));
    [branch] if (((c >= d ? d : a) & 3) != (uint(max(int(b), int(c))) & 3)) {
      [branch] if (int(texels.Load(int3(b & 7, b & 7, 0)).w) < int(min(a, 1712574374u))) { array[d & 3] = (c + (b >> (3484526450u & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } }
  [branch] if ((((int(a) < int(d) ? c : b) ^ (b >> (469286585u & 31))) & 1) == 0) {
    { precise uint t = v; a += t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((id & 7) < 3) {
        [branch] if (min(uniforms[3].z, d) >= max(b, 619612153u)) { continue; }
      } else {
        { precise uint t = (max(float(d), float(int(d))) >= ((trunc(float(c))) - (trunc(float(c)))) ? c : 1505301758u); d += t; }
        b += (d * array[b & 3]);
        { precise uint t = uint(min(float(int(c)), ((float(int(c)) - (float(a & 0xFFFF) * 0.25)) + (asfloat(id) * float(b) + (float(d & 0xFFFF) * 0.25))))); b ^= t; }
        b += ((a * 1060308295u) * (a & id));
      }
    } }
    { precise uint t = uint(int((d / (b | 1))) >> (id & 31)); d ^= t; }
  } else {
    d ^= (max(c, uniforms[1].z) >> (id & 31));
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { precise uint t = uint(((1e30 + asfloat(id)) + (float(c & 0xFFFF) * 0.25))); a = t; }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        [branch] if ((((c | 4086290908u) ^ c) & 1) == 0) { continue; }
        c += (b >> (b & 31));
        b ^= a;
      } }
    } }
    [branch] if ((id & 7) < 1) { d = (countbits((c < id ? b : a))); break; }
  } }
  [branch] if ((((c << (4203093808u & 31)) ^ v) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Hull(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uniforms[1].z & 3) != ((d << (d & 31)) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((id & 7) < 2) { continue; }
      [branch] if ((((u / (i0 | 1)) ^ uniforms[0].z) & 1) == 0) {
        b += ((c >= c ? id : a) - 1725033438u);
        v += uniforms[v & 3].w;
      }
      c = texels.Load(int3((v >> (255u & 31)) & 7, texels.Load(int3(id & 7, v & 7, 0)).y & 7, 0)).y;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (((v >> (i1 & 31)) & 3) != (i0 & 3)) { continue; }
        array[(d / (c | 1)) & 3] = ((a | 1680641335u) * 7u);
        { precise uint t = ((ceil((float(d) + asfloat(c)))) >= ((float(b) * asfloat(a) + 2.5e9) + (float(uniforms[0].z) - float(c))) ? id : 2073306330u); c ^= t; }
        a ^= min((b - a), i0);
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { uint t = d; d = c; c = t; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((u & i0) >= (~v)) { { precise uint t = a; b += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((a ^ b)) < int((id & c))) { d ^= ((firstbithigh(a)) << (((id & 7) < 5 ? b : a) & 31)); continue; }
      } }
      [branch] if ((u & 3) != (uniforms[u & 3].w & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u ^= (uint(min(int(i0), int(i0))) & (i0 * 3209291110u));
    } }
    { precise uint t = uint(float(a)); c = t; }
    c += texels.Load(int3((~a) & 7, uniforms[c & 3].w & 7, 0)).x;
  } else {
    b = id;
    [branch] if (int(uniforms[u & 3].w) < int((v - uniforms[1].z))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(u) < int((c | a))) {
      [branch] if ((max(u, 2627246709u) & 3) != (uniforms[uniforms[0].z & 3].w & 3)) {
        [branch] if ((((uint(abs(int(a)))) ^ uint(max(int(c), int(c)))) & 1) == 0) { d ^= a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += min((u | v), max(u, v));
        c = (countbits(uint(min(int(a), int(b)))));
      }
      b ^= (uint(max(int(d), int(5u))) % (array[a & 3] | 2));
    } else {
      [forcecase] switch ((b - d) & 7) {
      default:
      case 1: {
        v = (uint(abs(int(uniforms[2].z))));
        break;
      }
      case 7: {
        array[(b | 3u) & 3] = uint(int(image.SampleLevel(nearest, (float2((c - a) & 7, uniforms[id & 3].w & 7) + 0.5) / 8.0, 0).z));
        a = d;
        break;
      }
      case 5: {
        u += (int((u - 4038887686u)) >= int(u) ? uint(int(image.SampleLevel(nearest, (float2(v & 7, u & 7) + 0.5) / 8.0, 0).y)) : uniforms[uniforms[0].z & 3].w);
        break;
      }
      }
      b ^= uint(int(image.SampleLevel(nearest, (float2((a + 3295580679u) & 7, (d >= b ? b : b) & 7) + 0.5) / 8.0, 0).z));
      [branch] if (int((d ^ id)) >= int(max(a, id))) {
        c ^= a;
      }
      d ^= u;
    }
    [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  { precise uint t = c; b = t; }
  { uint t = d; d = c; c = t; }
  { precise uint t = uint(min((floor((float(a & 0xFFFF) * 0.25))), float(int(c)))); d = t; }
  array[uint(int(d) >> (a & 31)) & 3] = (~id);
  { precise uint t = ((-c) % (uniforms[a & 3].w | 2)); b += t; }
  a = ((a ^ 494145120u) | 1088030048u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Domain(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[a & 3] = b;
  [branch] if ((firstbithigh(c)) < uint(int(u) >> (0u & 31))) {
    [branch] if (id < (c * c)) {
      [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch ((u << (1297736627u & 31)) & 7) {
      case 5: {
        { precise uint t = uint(int(((float(id) * asfloat(b)) + (-1.0 + float(int(c)))))); c ^= t; }
        break;
      }
      case 7: {
        d += d;
        break;
      }
      case 4: {
        b ^= array[(c << (4294967280u & 31)) & 3];
        c += max((u & 31u), 0u);
        break;
      }
      }
      b += v;
      b = max((id | 16u), 4294967295u);
    } else {
      [branch] if ((((d ^ id) ^ (-a)) & 1) == 0) {
        u ^= texels.Load(int3(uniforms[0].z & 7, (uniforms[1].z / (u | 1)) & 7, 0)).z;
      } else {
        a ^= ((c % (b | 2)) * uint(int(c) >> (b & 31)));
      }
    }
  }
  d ^= (array[u & 3] - 7u);
  array[(d << (2724666210u & 31)) & 3] = (b * uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).y)));
  d ^= d;
  { uint t = d; d = c; c = t; }
  [forcecase] switch (c & 7) {
  case 3:
  case 5:
  default: {
    [forcecase] switch (uint(min(int(b), int(2u))) & 7) {
    default: {
      { precise uint t = (float(int(a)) < max((float(id & 0xFFFF) * 0.25), min(float(int(id)), image.SampleLevel(nearest, (float2(uniforms[2].z & 7, c & 7) + 0.5) / 8.0, 0).x)) ? d : 1u); b = t; }
      b += u;
      break;
    }
    case 4: {
      { precise uint t = array[(id ^ d) & 3]; b = t; }
      c ^= uint(min(int(uniforms[3].z), int(185720382u)));
      break;
    }
    case 2: {
      [branch] if ((a / (255u | 1)) < (id >= b ? id : d)) {
        v += uint(int((int(v) >= int(u) ? uniforms[0].z : u)) >> (u & 31));
        d ^= ((id & 7) < 3 ? min(b, 1861486340u) : (a >= a ? b : uniforms[3].z));
      } else {
        b ^= (int((b >> (v & 31))) < int((d / (uniforms[3].z | 1))) ? (a + 7u) : (a ^ c));
        b += array[(d | uniforms[2].z) & 3];
      }
      break;
    }
    case 5: {
      [branch] if (int(c) < int((d | c))) { { precise uint t = uint(max((float(d) * (float(d) + (float(c & 0xFFFF) * 0.25))), (max(float(int(a)), (float(v & 0xFFFF) * 0.25)) * (float(c) - float(int(b)))))); d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = (((float(b) * asfloat(b)) - (-(float(b & 0xFFFF) * 0.25))) <= (frac(abs(asfloat(u)))) ? a : 3u); a = t; }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((uint(abs(int(id)))) >= (id - 2630570076u)) { continue; }
    } }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (uint(min(int(id), int(id))) / (3302810885u | 1));
  a = uniforms[b & 3].w;
  c = a;
  a ^= min(u, 3162263920u);
  { precise uint t = ((min(0.5, float(b)) * asfloat(id) + float(a)) >= ((float(int(id)) * (float(c & 0xFFFF) * 0.25) + float(int(b))) - max(float(int(id)), (float(b & 0xFFFF) * 0.25))) ? b : 3795107703u); b ^= t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
struct Control { float4 position : POSITION; uint4 values : VALUES; };
Control vs(uint vertex : SV_VertexID) {
  Control output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; uint4 mixed : MIXED; };
Patch Constants(InputPatch<Control, 3> points, uint patch : SV_PrimitiveID) {
  Patch output = {{1, 1, 1}, 1, points[0].values + points[1].values.yzwx * 3u + (points[2].values ^ patch)};
  return output;
}
[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("Constants")]
Control hs(InputPatch<Control, 3> points, uint corner : SV_OutputControlPointID) {
  Control output = points[corner];
  output.values ^= Hull((output.values.x + corner) % 42);
  return output;
}
[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  Varyings output;
  output.position = points[0].position * weights.x + points[1].position * weights.y +
                    points[2].position * weights.z;
  output.values = (points[1].values ^ patch.mixed) + Domain(patch.mixed.y % 42);
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[1].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 80;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
