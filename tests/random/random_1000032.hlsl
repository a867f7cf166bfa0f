cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= array[c & 3];
  [branch] if ((a << (16777215u & 31)) < d) {
    { precise uint t = (uniforms[id & 3].w << (1067211085u & 31)); c = t; }
  } else {
    { precise uint t = uint(min(int((~c)), int((id + id)))); b ^= t; }
  }
  c = ((id - 0u) & 16777215u);
  b += (~(-id));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
