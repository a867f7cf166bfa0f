cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (uint(int(v) >> (c & 31)) ^ uint(max(int(c), int(a)))); d = t; }
  array[uniforms[c & 3].w & 3] = ((d + uniforms[2].z) | 4035768109u);
  [branch] if (((uint(min(int(v), int(d))) ^ (c + d)) & 1) == 0) {
    c += (-(b | c));
  }
  array[uint(min(int(a), int(uniforms[3].z))) & 3] = (c < uint(min(int(u), int(366741999u))) ? (~d) : array[c & 3]);
  a ^= ((id & 7) < 6 ? typed[c & 63] : u);
  a ^= uint(max(int((d | d)), int(3573827077u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
