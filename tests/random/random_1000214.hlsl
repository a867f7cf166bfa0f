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
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    u ^= uint(min(int(i0), int((-v))));
    [branch] if (int((uniforms[3].z / (a | 1))) >= int(uint(max(int(a), int(255u))))) {
      b += (max(b, c) % (id | 2));
      d = (id ^ (firstbithigh(a)));
    } else {
      [branch] if (b < uint(min(int(id), int(32u)))) { break; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (((b | 0u) & 3) != (uint(max(int(d), int(id))) & 3)) { break; }
        c += d;
      } }
    }
    [branch] if (int((a >> (2423446254u & 31))) < int(uint(min(int(a), int(id))))) {
      array[a & 3] = ((c * id) ^ max(a, 775150411u));
    } else {
      [branch] if (uint(int(image.SampleLevel(nearest, (float2(d & 7, d & 7) + 0.5) / 8.0, 0).w)) >= texels.Load(int3(b & 7, d & 7, 0)).x) { b ^= v; break; }
      c ^= id;
      u += uint(min(int(min(v, 1650106584u)), int(3u)));
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c ^= ((d | id) | 364758809u);
        v = uniforms[1].z;
        c += ((i0 + d) ^ 64u);
        [branch] if (int((uniforms[3].z ^ 2595554145u)) >= int(i1)) { continue; }
      } }
    }
  } }
  array[(b & 3513729843u) & 3] = d;
  a ^= (id * 2389097066u);
  v = (v + (-u));
  d += uniforms[(id - a) & 3].w;
  [branch] if ((b | id) >= c) {
    u = max((int(u) < int(u) ? v : v), 3904789307u);
  }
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
  r.w += exchange[(id + 19) % 42];
  result[id] = r;
}
