// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((uniforms[0].z ^ uint(int(uniforms[2].z) >> (v & 31))) & 1) == 0) {
    c = (uniforms[c & 3].w < (u % (b | 2)) ? (d / (3138942753u | 1)) : a);
  }
  [branch] if (uniforms[b & 3].w < max(b, 1372282273u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u ^= uint(max(int(uint(min(int(u), int(64u)))), int((u < u ? v : u))));
  a += min((id >> (31u & 31)), (d ^ d));
  d ^= array[c & 3];
  u = ((v / (v | 1)) & (v - 4294967280u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
