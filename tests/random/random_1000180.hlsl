cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= id;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d = array[(a / (d | 1)) & 3];
    b = (uint(max(int(d), int(d))) + uniforms[a & 3].w);
    [branch] if ((firstbithigh(uniforms[2].z)) < (uniforms[2].z % (b | 2))) { continue; }
    [branch] if ((((c ^ 16777215u) ^ b) & 1) == 0) { b += uint(max(int((d << (4159014853u & 31))), int(min(d, d)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    v ^= (texels.Load(int3(u & 7, uniforms[1].z & 7, 0)).z | (firstbithigh(i0)));
  } }
  d ^= uint(max(int(uint(int(image.SampleLevel(nearest, (float2(c & 7, b & 7) + 0.5) / 8.0, 0).y))), int(((id & 7) < 1 ? d : d))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
