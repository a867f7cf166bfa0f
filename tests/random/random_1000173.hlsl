cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uniforms[b & 3].w) < int(array[d & 3])) {
    [branch] if ((((id < id ? id : id) ^ a) & 1) == 0) { { uint t = d; d = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v = (min(u, u) % ((((u ^ v) & 1) == 0 ? uniforms[0].z : uniforms[2].z) | 2));
  } else {
    d = uint(max(int((a | c)), int((uint(abs(int(a)))))));
  }
  [branch] if (int((d >> (b & 31))) < int(max(v, d))) { array[raw.Load((id & 63) * 4) & 3] = ((~a) - d); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u += source[u % 42].w;
  d = max((uint(abs(int(id)))), (id - b));
  [branch] if (int((a | d)) < int(uniforms[b & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
