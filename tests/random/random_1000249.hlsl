cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    b += b;
    [branch] if (int((countbits(b))) >= int((id ^ id))) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if (int(uint(int(d) >> (u & 31))) >= int((b - d))) { break; }
        a += (texels.Load(int3(b & 7, id & 7, 0)).z < (d - id) ? a : a);
        array[max(b, 2147483647u) & 3] = a;
      } }
    }
  } }
  a = v;
  [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u += u;
  { uint t = a; a = b; b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 25) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedCompareExchange(exchange[id * 5 % 42], r.x, r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[37], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 21) % 42];
  result[id] = r;
}
