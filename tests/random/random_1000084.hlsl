// Compiled without optimisation.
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
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    c = a;
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        { uint t = b; b = d; d = t; }
      } }
      [forcecase] switch (texels.Load(int3(c & 7, d & 7, 0)).z & 7) {
      case 0: {
        [branch] if ((((uniforms[2].z / (u | 1)) ^ uint(int(image.SampleLevel(nearest, (float2(v & 7, u & 7) + 0.5) / 8.0, 0).w))) & 1) == 0) { a += uint(int(image.SampleLevel(nearest, (float2(uint(min(int(a), int(b))) & 7, c & 7) + 0.5) / 8.0, 0).x)); break; }
        break;
      }
      case 4: {
        { precise uint t = uint((1e-3 - (float(int(d)) - asfloat(id)))); d = t; }
        break;
      }
      case 1: {
        [branch] if (int(b) < int(uint(max(int(d), int(1593339341u))))) { break; }
        a += (a << (1847722902u & 31));
        break;
      }
      }
    } }
    [branch] if (int((a ^ id)) >= int(min(i0, c))) {
      d ^= (countbits(array[d & 3]));
      [branch] if (int(uint(min(int(uniforms[1].z), int(v)))) >= int(i0)) { b ^= u; continue; }
    } else {
      d ^= (firstbithigh(array[id & 3]));
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (uint(min(int(c), int(1809384176u))) >= (countbits(id))) { { precise uint t = ((float(u & 0xFFFF) * 0.25) != (-(asfloat(v) * float(int(d)))) ? i0 : 527804237u); d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    }
  } }
  [branch] if ((min(b, d) & 3) != (((c & 3) != (id & 3) ? id : id) & 3)) {
    d += ((a ^ b) + (uniforms[1].z % (c | 2)));
  }
  [branch] if ((uint(min(int(b), int(d))) & 3) != ((id & id) & 3)) { a ^= v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c ^= (int(uint(max(int(d), int(b)))) < int((b >> (32u & 31))) ? uint(int(d) >> (b & 31)) : (c ^ 64u));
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
