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
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [forcecase] switch (a & 7) {
      case 6: {
        [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        v += ((int(u) < int(u) ? u : i1) & texels.Load(int3(v & 7, uniforms[2].z & 7, 0)).x);
        u = uint(min(int(i0), int(uniforms[3].z)));
        break;
      }
      case 3:
      case 4: {
        array[(d / (1549520797u | 1)) & 3] = (firstbitlow(uint(max(int(a), int(b)))));
        break;
      }
      default: {
        u += uniforms[(uniforms[2].z << (i1 & 31)) & 3].w;
        c = id;
        break;
      }
      }
      [branch] if (((i1 ^ i0) & 3) != ((firstbitlow(uniforms[1].z)) & 3)) { break; }
    } }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int((id + a)) >= int(b)) {
        [branch] if (min(u, i1) < (uniforms[3].z % (522129474u | 2))) { v = ((((uniforms[2].z ^ i1) & 1) == 0 ? i0 : u) / (2722524281u | 1)); continue; }
        d += (((id ^ min(i1, b)) & 1) == 0 ? texels.Load(int3(a & 7, c & 7, 0)).x : (i0 * 3794116774u));
        v ^= uint(int(uniforms[uniforms[3].z & 3].w) >> (min(u, 31u) & 31));
        c = b;
      }
      [forcecase] switch (b & 7) {
      case 4:
      case 6: {
        b ^= a;
        c ^= (array[a & 3] % (641u | 2));
        break;
      }
      }
      [forcecase] switch ((reversebits(i0)) & 7) {
      case 2: {
        [branch] if ((i1 & 3) != (uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).z)) & 3)) { break; }
        v += (min(uniforms[1].z, i1) % (u | 2));
        break;
      }
      case 3:
      case 4: {
        u ^= (~(v < uniforms[2].z ? uniforms[0].z : i1));
        break;
      }
      default: {
        v ^= (-(-uniforms[3].z));
        u += (int(uniforms[1].z) >= int(max(v, i1)) ? (-u) : u);
        break;
      }
      }
    } }
    [branch] if (int(i0) < int(i0)) { break; }
  } }
  c ^= (uint(abs(int(uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, a & 7) + 0.5) / 8.0, 0).w))))));
  u ^= ((v >> (v & 31)) % (v | 2));
  array[a & 3] = uint(int(image.SampleLevel(nearest, (float2((int(b) < int(id) ? id : b) & 7, (a & v) & 7) + 0.5) / 8.0, 0).w));
  u = (uniforms[uniforms[0].z & 3].w >> (3u & 31));
  v += (uint(int(uniforms[1].z) >> (v & 31)) - 2147483647u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 7) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 12) % 42];
  result[id] = r;
}
