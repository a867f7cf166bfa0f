cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((v - uniforms[3].z) ^ (u / (1089952918u | 1))) & 1) == 0) {
    a += min((-c), max(id, d));
    a = uint(int((id + id)) >> ((int(id) >= int(d) ? b : v) & 31));
    array[(d & 2168615685u) & 3] = b;
  } else {
    d ^= (uniforms[a & 3].w << (a & 31));
  }
  u ^= (uniforms[2].z ^ (reversebits(uniforms[2].z)));
  a ^= uniforms[d & 3].w;
  [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
