cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = max((a | id), min(c, c));
  [branch] if (int(c) < int(uint(max(int(d), int(d))))) {
    a ^= b;
    a ^= (reversebits((~u)));
    a += (countbits(d));
  }
  u += ((v % (uniforms[2].z | 2)) * (int(uniforms[1].z) < int(v) ? uniforms[1].z : u));
  a += ((d / (c | 1)) >= b ? uint(min(int(id), int(id))) : v);
  v += (firstbitlow((u * uniforms[1].z)));
  v = ((uniforms[1].z + uniforms[0].z) + (uniforms[0].z >> (111286866u & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
