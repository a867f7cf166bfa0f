cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((v ^ (u ^ v)) & 1) == 0) { b += max(d, d); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((id & 7) < 5) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        u = (int((i0 + u)) < int((countbits(v))) ? uniforms[i0 & 3].w : (i0 | 3016561084u));
        c ^= ((id & 7) < 2 ? (c * c) : uniforms[id & 3].w);
        d = (countbits((id % (b | 2))));
      } }
      a ^= ((~i0) % (978723866u | 2));
      [branch] if (min(id, c) < (v & b)) {
        [branch] if (((min(uniforms[2].z, d) ^ (countbits(a))) & 1) == 0) { u ^= u; break; }
        [branch] if (int(min(b, 3532996139u)) < int(b)) { a = id; continue; }
        d += ((c >> (3376216279u & 31)) * 16777215u);
      } else {
        a = (uint(int(id) >> (1313747377u & 31)) * id);
        { uint t = d; d = c; c = t; }
        d += a;
      }
      [branch] if ((max(u, 2467421537u) & 3) != ((i0 << (u & 31)) & 3)) { { uint t = a; a = d; d = t; } continue; }
    } }
    array[min(b, a) & 3] = ((a ^ 5u) | 2147483648u);
  } else {
    b ^= uint(max(int((((b ^ a) & 1) == 0 ? a : d)), int((firstbitlow(id)))));
    a = b;
  }
  a += (u % (1748859980u | 2));
  u += (uint(int(image.SampleLevel(nearest, (float2(v & 7, v & 7) + 0.5) / 8.0, 0).z)) & uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, u & 7) + 0.5) / 8.0, 0).z)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 41) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 17) % 42];
  result[id] = r;
}
