cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(u) < int(max(u, 1841356319u))) {
    a ^= ((id % (3733911513u | 2)) | b);
    c = min(d, (uniforms[2].z + a));
    [branch] if (int((((v ^ v) & 1) == 0 ? u : uniforms[2].z)) < int((uniforms[0].z + uniforms[1].z))) { b = (uint(int(a) >> (64u & 31)) | (uint(abs(int(b))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    c ^= min((b ^ 3u), (((d ^ a) & 1) == 0 ? v : b));
    [branch] if (u < ((uniforms[0].z & 3) != (u & 3) ? u : v)) {
      { uint t = c; c = b; b = t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b ^= id;
        [branch] if (((-d) & 3) != ((d % (2147483647u | 2)) & 3)) { u += uint(max(int((i0 + 458343591u)), int((~uniforms[3].z)))); continue; }
        [branch] if (int((~b)) >= int(a)) { a += ((id & 7) < 6 ? (a % (id | 2)) : (uint(abs(int(id))))); continue; }
      } }
      u = (uint(abs(int((u ^ v)))));
    }
  }
  d = uint(int((uint(abs(int(b))))) >> ((c * v) & 31));
  { uint t = c; c = d; d = t; }
  [branch] if ((id & 7) < 1) { v += (uint(max(int(uniforms[0].z), int(3162852556u))) / (uint(int(u) >> (2147483648u & 31)) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 28) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 32) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
