// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((uniforms[3].z - 2987438122u)) >= int(d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { precise uint t = ((b >> (31u & 31)) ^ 16u); c = t; }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((a / (863828489u | 1)) < uint(min(int(c), int(31u)))) { break; }
    [branch] if ((-u) < (uniforms[1].z | 65535u)) { a = (reversebits(b)); break; }
    [branch] if (((b >= c ? c : d) & 3) != (uint(max(int(c), int(64u))) & 3)) { a ^= id; continue; }
    [branch] if (uniforms[a & 3].w >= uint(int(c) >> (1346753362u & 31))) { continue; }
  } }
  [branch] if (d >= (id >> (3391920714u & 31))) {
    { precise uint t = uint(min(max(0.75, -4294967296.5), min(double(b), -4294967296.5))); a ^= t; }
    { precise uint t = ((id - 1926537453u) ^ (d & 1822874802u)); c = t; }
    [branch] if (min(v, u) >= uint(int(u) >> (u & 31))) {
      array[uint(int(b) >> (b & 31)) & 3] = ((firstbithigh(uniforms[1].z)) / (4014904311u | 1));
      [branch] if ((id & 7) < 6) {
        c = ((b & 1834660624u) + 2995963745u);
      }
      array[(~c) & 3] = uint(min(int((uniforms[3].z % (4034680381u | 2))), int(32u)));
      { precise uint t = uint((max(double(float(int(id))), double(v)) * (double(int(c)) * double(float(int(c)))))); c += t; }
    }
    { precise uint t = uint(int(double(a))); b += t; }
  }
  b += ((firstbitlow(a)) - (b << (uniforms[2].z & 31)));
  [branch] if (u >= (u * u)) {
    { uint t = c; c = d; d = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((a * a)) >= int((c ^ 32u))) {
        a ^= uniforms[(-b) & 3].w;
        { uint t = a; a = b; b = t; }
        { precise uint t = (double(int(id)) >= ((-4294967296.5 * 0.75) + double(float(int(uniforms[0].z)))) ? uniforms[2].z : 1416387781u); c ^= t; }
      } else {
        array[(v % (542028244u | 2)) & 3] = uint(max(int((d | b)), int((b / (2688454352u | 1)))));
      }
      [branch] if ((a & 3) != (v & 3)) {
        { precise uint t = (((-4294967296.5 - -4294967296.5) * 0.75) != (min(double(v), -4294967296.5) * (double(id) - double(int(id)))) ? i0 : 65u); d += t; }
      } else {
        [branch] if (int(uint(min(int(a), int(id)))) >= int(uint(min(int(c), int(b))))) { break; }
        v += (i0 & 2537183404u);
        [branch] if (int(uint(int(i0) >> (2u & 31))) < int(max(a, d))) { continue; }
        c += (i0 | 3794314272u);
      }
    } }
  } else {
    { uint t = a; a = c; c = t; }
    [branch] if (uint(int(c) >> (641u & 31)) >= c) {
      b ^= uint(min(int(d), int(uint(max(int(id), int(id))))));
    } else {
      [branch] if ((((uint(abs(int(id)))) ^ (a % (3u | 2))) & 1) == 0) {
        { uint t = b; b = d; d = t; }
      } else {
        { precise uint t = uint(int((double(v) * 0.75))); b += t; }
      }
    }
  }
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
