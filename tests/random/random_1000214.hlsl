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
  a ^= (array[b & 3] % (a | 2));
  array[(-id) & 3] = uint(int(image.SampleLevel(nearest, (float2(uint(max(int(a), int(id))) & 7, texels.Load(int3(uniforms[2].z & 7, c & 7, 0)).z & 7) + 0.5) / 8.0, 0).y));
  [forcecase] switch ((id ^ 2194231736u) & 7) {
  case 5: {
    [branch] if ((u & v) < uniforms[u & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    d ^= uint(min(int(id), int((countbits(id)))));
    break;
  }
  default: {
    [branch] if (int(max(uniforms[2].z, u)) >= int(uniforms[v & 3].w)) {
      d ^= array[d & 3];
      [branch] if (int((a >> (2423446254u & 31))) < int(uint(min(int(a), int(id))))) {
        array[a & 3] = ((c * id) ^ max(a, 775150411u));
      } else {
        v ^= (max(uniforms[0].z, u) / (uint(int(image.SampleLevel(nearest, (float2(u & 7, v & 7) + 0.5) / 8.0, 0).w)) | 1));
        v = v;
        array[array[id & 3] & 3] = id;
        u += uint(min(int(min(u, 1650106584u)), int(3u)));
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= ((d | id) | 364758809u);
        v = uniforms[1].z;
        c ^= ((d + 659715835u) < (id % (2848012392u | 2)) ? texels.Load(int3(id & 7, b & 7, 0)).y : id);
        [branch] if ((a / (a | 1)) >= (id + b)) { continue; }
      } }
    } else {
      [branch] if (int(id) < int(id)) { u = (uint(int(v) >> (1598360144u & 31)) & 641u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u ^= uniforms[(v * v) & 3].w;
      array[(d >> (id & 31)) & 3] = texels.Load(int3(array[c & 3] & 7, (countbits(b)) & 7, 0)).w;
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(texels.Load(int3(i0 & 7, b & 7, 0)).z) < int((countbits(id)))) { c = (int((id - id)) < int((c & 1836067943u)) ? uint(min(int(b), int(31398158u))) : uint(min(int(id), int(id)))); continue; }
        a ^= (((-id) & 3) != ((uint(abs(int(b)))) & 3) ? (id - b) : b);
        [branch] if ((reversebits(i0)) < uniforms[i0 & 3].w) { continue; }
        b += uint(max(int((d + c)), int(1993571116u)));
      } }
    }
    break;
  }
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((((i0 ^ i0) & 1) == 0 ? i0 : v) < (v < uniforms[1].z ? uniforms[2].z : u)) { continue; }
      [branch] if ((a / (uniforms[2].z | 1)) >= (uint(abs(int(c))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v ^= (-(uniforms[1].z * u));
    } }
    v ^= uint(max(int(uint(max(int(u), int(u)))), int(1234582501u)));
    break;
  }
  }
  b = min((a + id), array[id & 3]);
  array[(int(id) < int(v) ? a : a) & 3] = ((u % (d | 2)) / (714023347u | 1));
  v = (uint(max(int(u), int(2946779810u))) + 2u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 22) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 22) % 42];
  result[id] = r;
}
