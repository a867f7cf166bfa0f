// Values that are the same in every lane meet after branches whose conditions are too: a per-lane branch runs both
// arms, so such a join must keep its values in vector registers.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= b;
  a ^= d;
  [branch] if (uint(max(int(v), int(u))) < (firstbithigh(uniforms[2].z))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a += b;
      u += uniforms[3].z;
    } }
    a = ((int(c) >= int(a) ? d : a) << ((int(d) < int(d) ? id : d) & 31));
    [branch] if (a >= uint(int(c) >> (v & 31))) { b += (max(id, 2845372442u) | 0u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b ^= (int(a) >= int((((b ^ b) & 1) == 0 ? u : u)) ? (int(b) < int(i1) ? b : id) : (d < b ? d : c));
        c = ((id + id) | (d - b));
      } }
    } }
  }
  a += max(uint(min(int(b), int(d))), 1414988570u);
  c = b;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
