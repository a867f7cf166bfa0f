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
  [forcecase] switch ((e37.w >= e30.z ? e68.x : e52.x) & 7) {
  case 7: {
    e53.w ^= uint(min(int((((e44.z ^ uniforms[1].z) & 1) == 0 ? e21.z : e62.x)), int((e18.y ^ 378165798u))));
    v += (((uniforms[0].z * v) & 3) != ((u * 255u) & 3) ? (u - uniforms[2].z) : (v ^ v));
    break;
  }
  case 4:
  default: {
    e21.z = uint(max(int((e5.w << (e53.x & 31))), int(e60.w)));
    break;
  }
  }
  e16.y = ((e23.x + e42.z) + 3325129824u);
  e11.w = e22.y;
  e57.w ^= (((id & 7) < 5 ? e59.x : b) % (253603965u | 2));
  { uint t = e49.z; e49.z = e5.x; e5.x = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((e15.x & 3) != (e63.y & 3) ? e59.z : uniforms[1].z) >= min(e15.x, e54.w)) { break; }
    e25.y = i0;
    array[(e40.w / (e56.y | 1)) & 3] = e46.y;
    [branch] if (e30.x < (e21.x >> (e44.z & 31))) {
      [branch] if (((array[e13.w & 3] ^ min(e37.y, 64u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 69 * e34 + 103 * e51; }
      e20.y = e51.w;
      e28.y = uint(min(int(uniforms[e46.w & 3].w), int(uniforms[e46.y & 3].w)));
    }
  } }
  [branch] if (int((countbits(e67.z))) < int((e26.w * uniforms[1].z))) {
    [branch] if (((e53.y / (e49.y | 1)) & 3) != (min(e33.z, uniforms[0].z) & 3)) {
      { precise uint t = uint(int(asfloat(e57.w))); e17.w += t; }
    } else {
      { precise uint t = asuint(clamp(1e30, -1e30, 1e30)); e14.y += t; }
      [branch] if ((int(e26.w) < int(uniforms[1].z) ? e41.z : e19.z) >= e41.y) { e9.y += (int(e64.z) >= int(min(e2.x, 3653081601u)) ? e47.w : (e52.z << (e25.z & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 77 * e38 + 107 * e53; }
      e21.w += u;
      v += uint(max(int((u - 4225852799u)), int(uniforms[1].z)));
    }
    [branch] if (min(e5.z, 4056616813u) >= (firstbitlow(e65.y))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 49 * e24 + 53 * e26; }
  } else {
    { precise uint t = ((int(e4.x) >= int(e60.x) ? e69.y : e50.x) / (4221767451u | 1)); c = t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19 + 41 * e20 + 43 * e21 + 45 * e22 + 47 * e23 + 49 * e24 + 51 * e25 + 53 * e26 + 55 * e27 + 57 * e28 + 59 * e29 + 61 * e30 + 63 * e31 + 65 * e32 + 67 * e33 + 69 * e34 + 71 * e35 + 73 * e36 + 75 * e37 + 77 * e38 + 79 * e39 + 81 * e40 + 83 * e41 + 85 * e42 + 87 * e43 + 89 * e44 + 91 * e45 + 93 * e46 + 95 * e47 + 97 * e48 + 99 * e49 + 101 * e50 + 103 * e51 + 105 * e52 + 107 * e53 + 109 * e54 + 111 * e55 + 113 * e56 + 115 * e57 + 117 * e58 + 119 * e59 + 121 * e60 + 123 * e61 + 125 * e62 + 127 * e63 + 129 * e64 + 131 * e65 + 133 * e66 + 135 * e67 + 137 * e68 + 139 * e69 + 141 * e70 + 143 * e71;
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 40) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 14) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
