// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += (firstbithigh(u));
  d = ((u / (16u | 1)) ^ 65u);
  array[((id & 7) < 4 ? b : b) & 3] = (uint(max(int(id), int(4270943948u))) | a);
  [branch] if (((uint(int(v) >> (3914308678u & 31)) ^ (-u)) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((v + 3032572578u) & 3) != ((i0 + 4294967280u) & 3)) { a += array[min(a, v) & 3]; continue; }
      v += ((i0 >> (36825956u & 31)) >> (3002155562u & 31));
    } }
    a ^= uniforms[0].z;
    [branch] if (int(uint(min(int(u), int(c)))) < int(c)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u ^= uint(int((u ^ 1u)) >> ((i0 * 1873256701u) & 31));
      } }
      c = (b & 2887985922u);
      [forcecase] switch ((int(uniforms[2].z) < int(uniforms[2].z) ? u : v) & 7) {
      case 2: {
        c ^= (c << ((~id) & 31));
        a += (int((u & b)) >= int(id) ? max(a, c) : (c < id ? b : d));
        break;
      }
      case 6: {
        v ^= uniforms[1].z;
        v = (uniforms[3].z | 801214009u);
        break;
      }
      case 1: {
        u ^= (u ^ (u % (2016235410u | 2)));
        break;
      }
      case 0: {
        c ^= ((d >> (2168339862u & 31)) - 16u);
        break;
      }
      case 5: {
        b += (countbits(a));
        v ^= ((uniforms[0].z + u) + (uniforms[2].z >> (u & 31)));
        break;
      }
      }
    }
    array[array[a & 3] & 3] = min((countbits(a)), id);
  } else {
    u += uniforms[3].z;
    u = uniforms[3].z;
    [branch] if (int((b - v)) < int(array[id & 3])) {
      v += (uniforms[1].z | 64u);
    } else {
      a ^= a;
      u += (uniforms[v & 3].w - (u << (v & 31)));
      c ^= ((~b) + d);
      d ^= uint(min(int(c), int(uint(max(int(d), int(2351260063u))))));
    }
    v += uniforms[(uniforms[2].z % (u | 2)) & 3].w;
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    v ^= max((u + uniforms[0].z), (uniforms[1].z % (3542621593u | 2)));
    v ^= min(u, 523111204u);
  } }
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
