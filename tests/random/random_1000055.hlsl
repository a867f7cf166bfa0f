cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = v; d = t; }
  b += max((reversebits(d)), id);
  [branch] if (int(u) >= int(uniforms[1].z)) {
    b ^= (uint(abs(int((v + 2147483648u)))));
  } else {
    array[uint(min(int(id), int(c))) & 3] = array[(d | b) & 3];
  }
  { precise uint t = array[min(d, 255u) & 3]; b += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
