cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += uint(min(int(uint(min(int(u), int(b)))), int((id + b))));
  array[(firstbitlow(b)) & 3] = max(d, (id / (c | 1)));
  array[(b | 2083321468u) & 3] = (firstbitlow(uniforms[uniforms[1].z & 3].w));
  v += (uniforms[u & 3].w >> (870808u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
