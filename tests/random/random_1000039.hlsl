// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += (~uniforms[0].z);
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { uint t = c; c = a; a = t; }
      a ^= (b - (uniforms[0].z << (264526727u & 31)));
    } }
    v ^= ((firstbitlow(uniforms[0].z)) < uniforms[v & 3].w ? uniforms[3].z : uniforms[uniforms[0].z & 3].w);
    [branch] if (int(b) < int((a - 556063972u))) { v ^= uniforms[(i0 >= uniforms[3].z ? i0 : uniforms[1].z) & 3].w; discard; }
  } }
  u += v;
  b += d;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
