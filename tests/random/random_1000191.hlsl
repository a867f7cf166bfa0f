cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = uniforms[(id ^ d) & 3].w; c = t; }
  [branch] if (((uint(min(int(d), int(0u))) ^ uint(int(b) >> (1923546510u & 31))) & 1) == 0) {
    d ^= (min(id, 64u) | d);
  }
  { precise uint t = uint(int(uint(int(float(c)))) >> (3601139658u & 31)); a ^= t; }
  a = (v & (a + d));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
