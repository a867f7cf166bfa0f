cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u ^= v;
  b += ((a << (u & 31)) < (d < d ? b : a) ? raw.Load((id & 63) * 4) : (c - 3871036515u));
  [branch] if (((((a ^ a) & 1) == 0 ? d : a) & 3) != (min(u, a) & 3)) {
    u += uniforms[0].z;
    u += u;
    array[raw.Load((c & 63) * 4) & 3] = uint(max(int(b), int(3918118491u)));
    [branch] if ((((firstbitlow(b)) ^ max(id, 1889752094u)) & 1) == 0) { u += uniforms[3].z; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [branch] if ((((u << (3u & 31)) ^ min(v, v)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b = uniforms[(b - id) & 3].w;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
