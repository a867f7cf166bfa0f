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
  c ^= uniforms[b & 3].w;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch ((uniforms[1].z ^ c) & 7) {
    case 3: {
      [forcecase] switch (c & 7) {
      case 3:
      case 2: {
        v += uint(min(int((v | i0)), int(2024999998u)));
        break;
      }
      case 6: {
        v = uniforms[(u * v) & 3].w;
        break;
      }
      }
      [branch] if (int((u - 0u)) < int((id >> (c & 31)))) { break; }
      break;
    }
    case 0: {
      [branch] if ((((((u ^ i0) & 1) == 0 ? i0 : u) ^ uniforms[2].z) & 1) == 0) { v += (-(int(uniforms[1].z) < int(u) ? i0 : v)); break; }
      c += ((a + 280812391u) & ((id & 7) < 4 ? a : d));
      break;
    }
    case 6: {
      [branch] if (((u | uniforms[3].z) & 3) != (v & 3)) { a ^= ((uniforms[0].z >> (i0 & 31)) % ((-v) | 2)); break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c ^= uint(min(int(((id & 7) < 5 ? v : id)), int(1610878633u)));
        u += (uniforms[v & 3].w & 255u);
        [branch] if (int(uint(max(int(v), int(v)))) < int((i0 ^ v))) { continue; }
      } }
      break;
    }
    case 7: {
      [branch] if (int((reversebits(v))) < int(min(i0, i0))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (((reversebits(uniforms[3].z)) & 3) != ((u >> (u & 31)) & 3)) { b ^= ((a / (3u | 1)) / ((a - a) | 1)); continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((min(b, a) ^ (c + id)) & 1) == 0) { continue; }
    c += uniforms[(i0 ^ 65u) & 3].w;
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      u = uniforms[uniforms[u & 3].w & 3].w;
      [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(id & 7, c & 7) + 0.5) / 8.0, 0).y))) < int((firstbitlow(id)))) { b ^= (max(d, 255u) | uint(min(int(id), int(2147483647u)))); continue; }
    } }
  } }
  array[id & 3] = uniforms[(-b) & 3].w;
  a ^= (texels.Load(int3(u & 7, u & 7, 0)).x * 16777215u);
  array[(a ^ 16777215u) & 3] = ((uint(abs(int(b)))) % (min(id, d) | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 29) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 27) % 42];
  result[id] = r;
}
