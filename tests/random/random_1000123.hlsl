cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= uniforms[(countbits(u)) & 3].w;
  { precise uint t = ((firstbitlow(uniforms[2].z)) >> (id & 31)); c ^= t; }
  { precise uint t = uint((ceil(asfloat(id)))); d = t; }
  v += ((v * 3318397340u) % (2266660432u | 2));
  array[(countbits(uniforms[3].z)) & 3] = ((((b ^ id) & 1) == 0 ? a : id) - array[d & 3]);
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((a | a) < id) { d ^= v; continue; }
    u ^= (uniforms[uniforms[0].z & 3].w ^ (i0 - v));
    [branch] if (int(max(uniforms[2].z, v)) >= int((firstbithigh(v)))) {
      [branch] if ((min(i0, 713714061u) & 3) != (max(i0, v) & 3)) { continue; }
    }
  } }
  { precise uint t = a; b += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
