// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += min((v - 3966239027u), 3802864185u);
  [branch] if ((id & 3) != (uniforms[3].z & 3)) {
    [branch] if (((d / (c | 1)) & 3) != (id & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    { precise uint t = asuint(clamp((float(id & 0xFFFF) * 0.25), -1e30, 1e30)); d ^= t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      b ^= min(((d & 3) != (c & 3) ? b : b), 1884616907u);
      { precise uint t = ((v - b) - 2147483647u); a ^= t; }
      [branch] if (((i0 ^ (i0 & uniforms[1].z)) & 1) == 0) { continue; }
      [branch] if (((max(u, 65u) ^ (u < i0 ? uniforms[0].z : i0)) & 1) == 0) { a += uint(int(d) >> (32u & 31)); continue; }
    } }
    u ^= (uint(min(int(v), int(v))) + 1861439391u);
    [branch] if ((id >> (65u & 31)) >= (uniforms[3].z << (a & 31))) {
      u = ((u >> (u & 31)) ^ (countbits(uniforms[2].z)));
      [branch] if (max(v, uniforms[0].z) >= min(uniforms[2].z, 1644811437u)) {
        [branch] if (uint(int(a) >> (u & 31)) < max(a, 3699707285u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += array[(uniforms[0].z & id) & 3];
        u ^= min(uint(min(int(v), int(3313904301u))), 3u);
      } else {
        { uint t = b; b = a; a = t; }
        d = (~d);
      }
    } else {
      b = (uniforms[2].z | 595855430u);
      c += (countbits((id << (c & 31))));
    }
  }
  { precise uint t = (c ^ uint(int(b) >> (3353963521u & 31))); c ^= t; }
  [branch] if ((d >> (a & 31)) < (b | u)) {
    [branch] if (array[c & 3] < (c >> (3021061480u & 31))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a += (uint(int(a) >> (b & 31)) * id);
        [branch] if ((((id & 1195568431u) ^ (i0 + b)) & 1) == 0) { u ^= max((v >> (4294967280u & 31)), (i0 & uniforms[2].z)); continue; }
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[(d - b) & 3] = ((d << (2622764642u & 31)) & ((id & 7) < 2 ? a : a));
        d += array[i0 & 3];
      } }
      c = c;
    } else {
      array[(b + 1941028361u) & 3] = (((id & 3) != (c & 3) ? a : b) / ((id / (0u | 1)) | 1));
    }
    { uint t = b; b = c; c = t; }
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
