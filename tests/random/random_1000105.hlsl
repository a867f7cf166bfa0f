cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = max(a, 3935227233u); a += t; }
  array[(reversebits(c)) & 3] = (b % (d | 2));
  a = array[(~a) & 3];
  b += ((b * 31u) << (source[id % 42].w & 31));
  [branch] if ((id & 7) < 5) {
    b = array[max(id, 255u) & 3];
  }
  { precise uint t = ((id / (c | 1)) & (int(c) < int(b) ? c : b)); b += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
