// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((v ^ uniforms[2].z)) < int(u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int(uint(min(int(c), int(id)))) < int(min(id, d))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u = uint(int(uniforms[0].z) >> (uint(int(uniforms[2].z) >> (2147483648u & 31)) & 31));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    d ^= (((uint(int(uniforms[3].z) >> (2579337020u & 31)) ^ (b + 3628043184u)) & 1) == 0 ? (-d) : (reversebits(c)));
    [branch] if (int(v) < int(uint(min(int(uniforms[2].z), int(3080374440u))))) {
      [forcecase] switch ((v << (i0 & 31)) & 7) {
      case 0:
      case 2: {
        c += min((c << (u & 31)), 2147483648u);
        break;
      }
      }
    } else {
      [branch] if (((max(i0, uniforms[1].z) ^ u) & 1) == 0) { continue; }
    }
    [branch] if ((d >> (d & 31)) >= uint(min(int(u), int(4290832768u)))) { b ^= ((a % (5u | 2)) + max(c, 4096023427u)); break; }
  } }
  { precise uint t = uint(max(min((abs((float(c & 0xFFFF) * 0.25))), (round(float(a)))), max((float(d) * float(d) + 3.25), (asfloat(c) - float(c))))); c = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 5) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 37) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
