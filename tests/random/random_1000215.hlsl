// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u ^= (countbits(uniforms[1].z));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    d ^= a;
  } }
  [branch] if ((((firstbitlow(v)) ^ uniforms[0].z) & 1) == 0) {
    a ^= ((firstbithigh(c)) % ((c + 3065662778u) | 2));
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(min(id, id)) >= int((b + v))) { break; }
  } }
  array[uint(min(int(c), int(b))) & 3] = (((a / (b | 1)) & 3) != ((d & a) & 3) ? (id * 1460141374u) : (u & b));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
