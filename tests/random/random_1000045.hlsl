cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= min((u / (3029316221u | 1)), (uniforms[1].z << (v & 31)));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      c ^= d;
    } }
  } }
  [branch] if (uint(max(int(uniforms[3].z), int(uniforms[0].z))) < (~uniforms[2].z)) {
    array[uint(min(int(a), int(b))) & 3] = ((d * b) << ((((id ^ c) & 1) == 0 ? d : id) & 31));
    [branch] if (int(uint(min(int(a), int(b)))) >= int((uint(abs(int(id)))))) {
      { uint t = d; d = a; a = t; }
    }
    c = ((a << (c & 31)) * uniforms[c & 3].w);
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((u & uniforms[2].z) < v) { array[uniforms[c & 3].w & 3] = ((a % (2824476810u | 2)) & uint(min(int(a), int(id)))); continue; }
  } }
  v += uniforms[3].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 11) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 24) % 42];
  result[id] = r;
}
