cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((a ^ 4224670684u) >= min(id, 3332213911u)) { continue; }
  } }
  b += ((d >= id ? b : id) + (c | a));
  [branch] if ((id & 7) < 4) { discard; }
  [branch] if (((((b ^ a) & 1) == 0 ? id : id) & 3) != (v & 3)) {
    b = min((b / (c | 1)), (id + d));
  }
  c += array[(d * d) & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
