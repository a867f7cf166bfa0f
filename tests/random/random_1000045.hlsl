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
  v ^= (u / (3029316221u | 1));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    d += ((firstbithigh(a)) / (uint(int(a) >> (641u & 31)) | 1));
    [branch] if (uint(max(int(i0), int(v))) < (u & v)) {
      c += array[(b * 2976180030u) & 3];
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        d ^= b;
        v ^= uniforms[(uniforms[1].z << (uniforms[3].z & 31)) & 3].w;
        v = (i0 << ((uniforms[0].z ^ 509539071u) & 31));
      } }
    }
    { uint t = b; b = a; a = t; }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((((u & 3) != (i0 & 3) ? v : i0) ^ (v - v)) & 1) == 0) {
      [branch] if (uint(min(int(u), int(2890326078u))) < (id + d)) { { uint t = d; d = a; a = t; } break; }
      [branch] if ((u + 4294967295u) >= uniforms[v & 3].w) { break; }
      [branch] if (((uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).x)) ^ uint(int(i0) >> (2228232949u & 31))) & 1) == 0) { v = (uniforms[i0 & 3].w * max(v, uniforms[0].z)); continue; }
      [branch] if (int(uniforms[v & 3].w) >= int((((v ^ uniforms[3].z) & 1) == 0 ? u : i0))) {
        array[c & 3] = uint(min(int(texels.Load(int3(a & 7, b & 7, 0)).x), int((c << (c & 31)))));
        [branch] if ((((uint(abs(int(uniforms[1].z)))) ^ u) & 1) == 0) { d = d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((i0 + 65u)) < int(uint(int(image.SampleLevel(nearest, (float2(v & 7, v & 7) + 0.5) / 8.0, 0).x)))) { v = ((i0 << (2403303910u & 31)) / (uniforms[u & 3].w | 1)); continue; }
      } else {
        u += i0;
        v ^= (i0 >> (3643099776u & 31));
        d += id;
        a ^= ((i0 & 3) != ((-c) & 3) ? (uniforms[0].z - 2128515536u) : texels.Load(int3(i0 & 7, b & 7, 0)).z);
      }
    }
    [branch] if (((v / (5u | 1)) & 3) != ((i0 >> (216627853u & 31)) & 3)) { a = (b % ((a ^ b) | 2)); continue; }
  } }
  v += (int(u) >= int((u / (uniforms[3].z | 1))) ? max(u, 4294967295u) : v);
  [branch] if (((max(id, 2u) ^ min(id, id)) & 1) == 0) {
    d = id;
    u += (max(v, u) & 16777215u);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 19) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 11) % 42];
  result[id] = r;
}
