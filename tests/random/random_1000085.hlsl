// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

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
  [forcecase] switch ((u - 65535u) & 7) {
  case 0: {
    { precise uint t = uint(float((max(-4294967296.5, 0.75) * max(double(int(v)), double(int(e63.w)))))); e57.y += t; }
    { precise uint t = uint(min((double(int(e29.w)) - double(int(e33.x))), min(double(e17.x), double(int(e34.z))))); e28.w ^= t; }
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      e49.z = (array[e20.w & 3] & uint(int(uniforms[3].z) >> (e24.z & 31)));
      { uint t = e2.w; e2.w = e70.w; e70.w = t; }
      [branch] if (int(uint(max(int(e37.z), int(65u)))) >= int((e54.z * 1036319809u))) { e21.y += e48.x; break; }
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((id & 7) < 4) { e9.y = (uint(min(int(e64.x), int(641u))) | (e67.y >> (uniforms[0].z & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 49 * e24 + 55 * e27; }
      [branch] if (int(uint(max(int(u), int(uniforms[3].z)))) < int((v & 3202700979u))) { continue; }
    } }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((array[e41.w & 3] & 3) != ((e6.z % (e14.z | 2)) & 3)) { continue; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      e53.y = min((e63.y << (e42.w & 31)), 5u);
      e68.x += (array[e32.z & 3] | 2094078382u);
    } }
    [branch] if (int((e29.z << (c & 31))) < int(array[e53.z & 3])) { continue; }
  } }
  [branch] if (int((e61.y - e17.x)) >= int((e44.y << (e32.z & 31)))) {
    [forcecase] switch (e14.y & 7) {
    case 5: {
      [branch] if ((((e57.w < e7.y ? e8.x : e41.x) ^ e67.x) & 1) == 0) { e46.y ^= max((reversebits(e71.y)), 0u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 55 * e27 + 81 * e40; }
      e68.x = min((e62.z / (u | 1)), 1790177029u);
      break;
    }
    case 2: {
      e38.z = uint(int((-e47.z)) >> (2103659460u & 31));
      break;
    }
    case 6: {
      e34.w ^= ((id & 7) < 4 ? uint(min(int(u), int(2202357946u))) : (v | e23.w));
      e26.y = (e12.z / (65535u | 1));
      break;
    }
    case 7: {
      { precise uint t = (int((firstbitlow(e26.x))) < int((~e34.y)) ? max(e16.z, 767898540u) : (e42.y % (5u | 2))); e15.z += t; }
      e60.x += ((countbits(e44.z)) / (65u | 1));
      break;
    }
    }
    c ^= (((e42.x & 3) != (e35.x & 3) ? v : u) | e7.x);
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      e16.y = (((e68.z & 3) != (e13.z & 3) ? e39.w : e35.x) | 1584947452u);
      [branch] if ((id & 7) < 2) { continue; }
    } }
    { uint t = e41.y; e41.y = e20.x; e20.x = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((uniforms[1].z % (5u | 2))) >= int((firstbitlow(e65.z)))) { continue; }
      e71.z ^= array[e70.y & 3];
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v = uint(max(int((countbits(v))), int((uniforms[0].z % (2829917411u | 2)))));
      [branch] if (int(uint(min(int(e43.x), int(1195110619u)))) >= int(uint(min(int(e1.y), int(4294967295u))))) { break; }
    } }
  }
  e32.z ^= min(uint(max(int(e52.y), int(e18.x))), (e14.w ^ 7u));
  { precise uint t = (max(e25.x, 2221126991u) - (e67.z - 2695440824u)); e49.z += t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { precise uint t = ((-4294967296.5 - double(int(e9.y))) != (0.75 - max(double(e25.z), -4294967296.5)) ? e67.w : 496545917u); e50.w ^= t; }
    e7.x += uniforms[2].z;
    [branch] if ((uint(int(e39.w) >> (3u & 31)) & 3) != ((e41.z - e7.w) & 3)) { e18.z ^= min(e69.y, 1859985159u); continue; }
    e12.x ^= ((e4.z << (e49.y & 31)) ^ ((a & 3) != (e54.x & 3) ? e37.z : e9.w));
  } }
  [forcecase] switch ((uint(abs(int(u)))) & 7) {
  default: {
    [branch] if (int(v) >= int(v)) {
      array[(e53.y * e14.y) & 3] = uint(max(int((e24.w / (1966002589u | 1))), int(64934735u)));
      e6.z ^= (e14.y + (e17.w | u));
    } else {
      { precise uint t = e16.y; e39.x = t; }
    }
    { precise uint t = uint(-4294967296.5); e54.w = t; }
    break;
  }
  case 0: {
    e14.y = (uint(abs(int((e56.z % (e69.x | 2))))));
    break;
  }
  case 3: {
    [branch] if (int(u) >= int(uniforms[0].z)) { array[uint(int(e33.y) >> (e12.x & 31)) & 3] = (uint(abs(int(e14.w)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 53 * e26 + 79 * e39; }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19 + 41 * e20 + 43 * e21 + 45 * e22 + 47 * e23 + 49 * e24 + 51 * e25 + 53 * e26 + 55 * e27 + 57 * e28 + 59 * e29 + 61 * e30 + 63 * e31 + 65 * e32 + 67 * e33 + 69 * e34 + 71 * e35 + 73 * e36 + 75 * e37 + 77 * e38 + 79 * e39 + 81 * e40 + 83 * e41 + 85 * e42 + 87 * e43 + 89 * e44 + 91 * e45 + 93 * e46 + 95 * e47 + 97 * e48 + 99 * e49 + 101 * e50 + 103 * e51 + 105 * e52 + 107 * e53 + 109 * e54 + 111 * e55 + 113 * e56 + 115 * e57 + 117 * e58 + 119 * e59 + 121 * e60 + 123 * e61 + 125 * e62 + 127 * e63 + 129 * e64 + 131 * e65 + 133 * e66 + 135 * e67 + 137 * e68 + 139 * e69 + 141 * e70 + 143 * e71;
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 37) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 1) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
