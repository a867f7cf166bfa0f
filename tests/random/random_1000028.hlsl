cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    d ^= ((v | a) >> (65535u & 31));
    [branch] if (b >= array[b & 3]) { { uint t = d; d = a; a = t; } continue; }
    c ^= ((c * 212527653u) & 3642167583u);
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if ((((i0 ^ u) ^ (u + i1)) & 1) == 0) { continue; }
      { [loop] for (uint i2 = 0; i2 < (typed[uniforms[2].y & 15] & 3); ++i2) {
        [branch] if (int((int(d) < int(id) ? d : a)) >= int(array[d & 3])) { c = b; break; }
      } }
      [branch] if (((reversebits(i0)) & 3) != ((v < uniforms[0].z ? i1 : i1) & 3)) { continue; }
    } }
  } }
  { uint old; InterlockedXor(slots[id], (v * 4208898731u), old); d ^= old; }
  v = (v - 3u);
  v = (int((firstbithigh(uniforms[1].z))) >= int((-uniforms[1].z)) ? max(u, 365193288u) : u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 23) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedXor(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[8], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 8) % 42];
  result[id] = r;
}
