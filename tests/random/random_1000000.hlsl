// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    v += uint(min(int((firstbitlow(u))), int((i0 & i0))));
    [branch] if (int(uniforms[2].z) < int(uniforms[0].z)) {
      [branch] if (int((id & 3032302891u)) >= int((u ^ b))) {
        [branch] if (int(d) >= int(b)) { u = v; break; }
      } else {
        b ^= uniforms[b & 3].w;
        d += ((firstbitlow(id)) >> (array[u & 3] & 31));
        a += ((a << (a & 31)) ^ 65u);
        a = (uint(int(image.SampleLevel(nearest, (float2(c & 7, id & 7) + 0.5) / 8.0, 0).x)) << (id & 31));
      }
    } else {
      a ^= uint(min(int((-a)), int(array[a & 3])));
    }
  } }
  u += texels.Load(int3(uniforms[3].z & 7, (uniforms[0].z * 863270980u) & 7, 0)).w;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    c += ((d % (id | 2)) - 884505480u);
  } }
  b = ((b / (a | 1)) * texels.Load(int3(b & 7, c & 7, 0)).z);
  array[a & 3] = (((id & 7) < 3 ? id : d) << (uint(int(b) >> (uniforms[1].z & 31)) & 31));
  u = (v >> (7u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 3) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 23) % 42];
  result[id] = r;
}
