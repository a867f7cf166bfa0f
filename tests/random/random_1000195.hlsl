cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= ((a % (b | 2)) & uint(max(int(d), int(d))));
  { uint t = a; a = c; c = t; }
  d += (uint(int(d) >> (a & 31)) % (max(c, d) | 2));
  c ^= (~(a << (3850105540u & 31)));
  u ^= ((v + 1977188298u) + (uniforms[0].z + v));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
