cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = u; a += t; }
  { precise uint t = ((b >> (359066265u & 31)) + (u << (d & 31))); d ^= t; }
  v += uint(max(int((u - 262312197u)), int((reversebits(uniforms[3].z)))));
  { precise uint t = (max(id, 3586318807u) & 3u); d += t; }
  c = (uniforms[d & 3].w - (a / (d | 1)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
