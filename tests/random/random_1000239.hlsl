// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = uint(int(min((round(float(b))), (float(d) * asfloat(d) + float(d))))); b ^= t; }
  b ^= (firstbitlow(id));
  a = array[(id < d ? b : a) & 3];
  b += ((id ^ b) % ((id | 3992945451u) | 2));
  { precise uint t = asuint(clamp(asfloat(uniforms[0].z), -1e30, 1e30)); a = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
