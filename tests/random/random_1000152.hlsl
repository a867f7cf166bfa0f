// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(reversebits(c)) & 3] = (array[b & 3] ^ id);
  [forcecase] switch ((uniforms[3].z - 3516179871u) & 7) {
  case 1: {
    a += (uint(int(a) >> (c & 31)) >> ((id >> (3134654744u & 31)) & 31));
    d = uint(int(image.SampleLevel(nearest, (float2((id / (1411144399u | 1)) & 7, a & 7) + 0.5) / 8.0, 0).w));
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      b ^= texels.Load(int3(i0 & 7, (b + 0u) & 7, 0)).z;
    } }
    break;
  }
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      u += ((uniforms[3].z >> (10463690u & 31)) >> (uniforms[u & 3].w & 31));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = uint(int(((round(image.SampleLevel(nearest, (float2(b & 7, d & 7) + 0.5) / 8.0, 0).z)) - (floor(float(int(id))))))); b ^= t; }
        [branch] if ((id & 7) < 1) { continue; }
        [branch] if ((id >> (378835082u & 31)) < u) { d += uint(int(image.SampleLevel(nearest, (float2(max(b, 4294967295u) & 7, (b / (4257312681u | 1)) & 7) + 0.5) / 8.0, 0).y)); break; }
        d = uint(min(int(c), int(641u)));
      } }
    } }
    break;
  }
  }
  a += ((id & 3) != (min(b, 1428029855u) & 3) ? array[id & 3] : (c + 65u));
  v = uint(int(texels.Load(int3(u & 7, uniforms[0].z & 7, 0)).x) >> ((v | v) & 31));
  d = (firstbithigh(uint(min(int(uniforms[1].z), int(d)))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 9) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 17) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
