// A random program, cut down: a pixel shader that keeps 72 vectors live, more than the vector registers hold, across
// a short loop. At the loop's end the values that its header counted on in registers must be back where it had them;
// one that came back into another register took the place of another one, which then found no aligned pair free.
// Unoptimised, the compiler refused the shader for want of registers; the latch now brings each value back to the
// header's own register for it.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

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
  { precise uint t = (double(e66.x) == (double(e57.x) * (-4294967296.5 * double(int(uniforms[0].z)))) ? e38.w : 16777215u); e6.x ^= t; }
  [branch] if ((e41.x & 3) != (uint(min(int(e6.w), int(e2.w))) & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { precise uint t = (firstbithigh((e21.x ^ e19.x))); e28.y += t; }
      [branch] if (((i0 ^ (-i0)) & 1) == 0) { u += (uniforms[v & 3].w * (i0 * 1381743022u)); break; }
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      e54.w ^= (min(e64.z, e13.z) ^ (e24.x | uniforms[2].z));
    } }
    [branch] if (int(uint(int(u) >> (3890649029u & 31))) < int((-v))) {
      e10.w = (e3.w * (e50.w ^ e3.w));
      { precise uint t = (-4294967296.5 == ((double(e4.x) * double(float(int(e32.y)))) - (double(float(int(e3.y))) * -4294967296.5)) ? v : 1218047494u); e14.w ^= t; }
      { precise uint t = (min(min(double(e42.y), double(e56.z)), max(0.75, -4294967296.5)) > min(min(0.75, double(int(u))), (double(float(int(e24.x))) * double(int(e32.z)))) ? d : 3715953943u); e24.x ^= t; }
      [branch] if ((uint(abs(int(e54.y)))) < uint(int(e46.y) >> (v & 31))) { e17.w ^= (uint(abs(int((int(e45.z) >= int(e27.z) ? e11.w : e69.z))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 13 * e6 + 129 * e64; }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]) + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19 + 41 * e20 + 43 * e21 + 45 * e22 + 47 * e23 + 49 * e24 + 51 * e25 + 53 * e26 + 55 * e27 + 57 * e28 + 59 * e29 + 61 * e30 + 63 * e31 + 65 * e32 + 67 * e33 + 69 * e34 + 71 * e35 + 73 * e36 + 75 * e37 + 77 * e38 + 79 * e39 + 81 * e40 + 83 * e41 + 85 * e42 + 87 * e43 + 89 * e44 + 91 * e45 + 93 * e46 + 95 * e47 + 97 * e48 + 99 * e49 + 101 * e50 + 103 * e51 + 105 * e52 + 107 * e53 + 109 * e54 + 111 * e55 + 113 * e56 + 115 * e57 + 117 * e58 + 119 * e59 + 121 * e60 + 123 * e61 + 125 * e62 + 127 * e63 + 129 * e64 + 131 * e65 + 133 * e66 + 135 * e67 + 137 * e68 + 139 * e69 + 141 * e70 + 143 * e71;
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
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
  return output;
}
[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  Varyings output;
  output.position = points[0].position * weights.x + points[1].position * weights.y +
                    points[2].position * weights.z;
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
