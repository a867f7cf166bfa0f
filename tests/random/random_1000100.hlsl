// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= v;
  [branch] if (u >= (uint(abs(int(uniforms[1].z))))) {
    [branch] if (((uniforms[1].z ^ (uniforms[2].z / (1463366441u | 1))) & 1) == 0) {
      d = c;
      u += v;
      u ^= (uniforms[u & 3].w << (1173094484u & 31));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v = uniforms[(u ^ 5u) & 3].w;
        [branch] if (uint(max(int(i0), int(uniforms[2].z))) >= (u | 65u)) { v += v; break; }
        [branch] if (int((v % (i0 | 2))) >= int(uint(min(int(uniforms[2].z), int(v))))) { a += array[(int(b) >= int(id) ? b : b) & 3]; continue; }
        d += ((d - id) % (b | 2));
      } }
    } else {
      c ^= (array[b & 3] / (7u | 1));
    }
    v = v;
    b ^= uint(int(min(u, 3532982219u)) >> (4083434816u & 31));
  } else {
    u += uniforms[1].z;
  }
  a = ((a >> (v & 31)) - (c - b));
  c ^= (d - uniforms[2].z);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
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
