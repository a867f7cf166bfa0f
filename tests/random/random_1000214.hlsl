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
  [branch] if ((((v % (u | 2)) ^ uint(min(int(uniforms[1].z), int(31u)))) & 1) == 0) {
    v += texels.Load(int3((uniforms[0].z | uniforms[3].z) & 7, uniforms[v & 3].w & 7, 0)).y;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (((a ^ (d ^ c)) & 1) == 0) { break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v = (uniforms[0].z ^ (firstbithigh(u)));
        v ^= uint(max(int((v / (i1 | 1))), int((uniforms[0].z & v))));
      } }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (((b | 0u) & 3) != (uint(max(int(d), int(id))) & 3)) { break; }
        c += d;
      } }
    } }
  }
  [branch] if (int((a >> (2423446254u & 31))) >= int(uint(min(int(a), int(id))))) {
    array[a & 3] = ((c * id) ^ max(a, 775150411u));
  } else {
    v ^= (max(uniforms[0].z, u) / (uint(int(image.SampleLevel(nearest, (float2(u & 7, v & 7) + 0.5) / 8.0, 0).w)) | 1));
    v = v;
    array[array[id & 3] & 3] = id;
    u += uint(min(int(min(u, 1650106584u)), int(3u)));
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (v & 7) {
    case 4:
    case 3: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (((max(i0, 2614291363u) ^ (i1 >= u ? i0 : uniforms[1].z)) & 1) == 0) { v += ((u + i1) ^ 64u); break; }
        d ^= (((id * 2389097066u) & 3) != (uint(int(image.SampleLevel(nearest, (float2(a & 7, c & 7) + 0.5) / 8.0, 0).x)) & 3) ? (d & 1922643931u) : (id - a));
      } }
      break;
    }
    case 2: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[uint(min(int(i0), int(d))) & 3] = array[d & 3];
        [branch] if (texels.Load(int3(b & 7, v & 7, 0)).w < (u ^ c)) { continue; }
      } }
      break;
    }
    case 1: {
      b ^= uint(max(int((c & id)), int(3216927336u)));
      break;
    }
    }
    [branch] if (int((a / (a | 1))) < int(uniforms[d & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int((c * 32u)) >= int(array[id & 3])) { break; }
    [branch] if (int((id + id)) >= int((id * id))) { c = array[(b >= v ? b : b) & 3]; break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((array[b & 3] ^ id) & 1) == 0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d += array[a & 3];
      } }
      c ^= uniforms[1].z;
      d = uniforms[0].z;
    }
    u = uniforms[v & 3].w;
    [branch] if ((uniforms[1].z * u) >= texels.Load(int3(u & 7, u & 7, 0)).y) { d += (-(a | 3083509490u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v ^= (-min(u, i0));
  } }
  c ^= uint(min(int(uint(int(v) >> (255u & 31))), int((id / (v | 1)))));
  a = ((b / (3u | 1)) - b);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 10) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 11) % 42];
  result[id] = r;
}
