cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = a;
  { uint old; InterlockedXor(slots[id], (d + 3647107560u), old); c ^= old; }
  [branch] if ((a & 2598477745u) >= (v >> (a & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d ^= typed[d & 63];
    c = ((id << (65u & 31)) | 2u);
  } }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (((c ^ (u * c)) & 1) == 0) { array[(id * 4142891721u) & 3] = ((reversebits(a)) ^ ((id & 7) < 2 ? c : i0)); continue; }
  } }
  { precise uint t = v; b += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
