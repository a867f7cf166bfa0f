cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += (countbits((-c)));
  [branch] if (((c ^ v) & 1) == 0) {
    u = (max(u, uniforms[0].z) / (32u | 1));
  }
  [branch] if (id >= (c >> (u & 31))) {
    [branch] if (c >= min(b, c)) {
      [branch] if ((a | 2u) >= uniforms[3].z) {
        a = (a ^ 924993889u);
        { uint t = a; a = b; b = t; }
        d += (uint(int(b) >> (2055810530u & 31)) >> ((countbits(b)) & 31));
        v += (texels.Load(int3(u & 7, u & 7, 0)).x << (65u & 31));
      }
    } else {
      b += (array[a & 3] % (((id & 7) < 3 ? uniforms[1].z : id) | 2));
      u = ((v - 1611956845u) & 1u);
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        u += (-(v * v));
      } }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      v ^= (i0 % (uint(max(int(i0), int(1740563513u))) | 2));
      c += ((d | id) << (uniforms[a & 3].w & 31));
      b ^= uint(min(int((c + 4049792966u)), int(id)));
    } }
    v += uint(min(int(u), int((v - v))));
  }
  c += (d / (typed[b & 63] | 1));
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
