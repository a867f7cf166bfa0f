// Compiled without optimisation: tools/hlsl2dxbc -Od discard_then_loop.hlsl:ps_5_0
// Lanes discard inside a loop within an if, and stay active to the end of the if; a later loop counted to the same
// bound must still drop them, or they run on by the counter that they held when they discarded.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((c | 5u) < (c + u)) { discard; }
  { precise uint t = uint(int(-0.0)); a ^= t; }
  [branch] if (((uint(abs(int(id)))) & 3) != ((uint(abs(int(d)))) & 3)) {
    [branch] if (((b * 0u) & 3) != ((firstbitlow(u)) & 3)) { b = b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    { precise uint t = uint(float(v)); a ^= t; }
    [branch] if (((d & 3) != (b & 3) ? a : id) < array[a & 3]) {
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 4) { u += u; discard; }
        [branch] if (((u | i0) & 3) != (uint(max(int(u), int(659851795u))) & 3)) { array[uint(max(int(u), int(id))) & 3] = (int((c ^ 1984089501u)) < int((a >> (1680439767u & 31))) ? uint(int(d) >> (c & 31)) : (d - 1u)); continue; }
        { precise uint t = uint(max(int(uint(int(d) >> (3146513076u & 31))), int((reversebits(d))))); a ^= t; }
      } }
      { precise uint t = ((float(d & 0xFFFF) * 0.25) != min(float(int(c)), (asfloat(b) - asfloat(a))) ? a : 126777666u); d ^= t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = uint(min(min(float(int(b)), float(c)), float(int(a)))); a += t; }
      } }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
