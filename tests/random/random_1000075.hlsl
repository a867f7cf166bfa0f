cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((max(id, v) ^ (b % (b | 2))) & 1) == 0) {
    v += min((uniforms[1].z | v), 64u);
    d ^= uint(max(int(id), int((b * c))));
    { uint t = b; b = a; a = t; }
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      v ^= ((v / (65u | 1)) & 1356081587u);
    } }
  }
  b += (uint(abs(int((c - d)))));
  v = ((((uniforms[1].z ^ uniforms[2].z) & 1) == 0 ? uniforms[1].z : u) / (3229510205u | 1));
  c ^= (countbits((c & d)));
  array[(reversebits(u)) & 3] = u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
