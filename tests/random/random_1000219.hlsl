cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= min((d ^ a), (~id));
  array[(firstbitlow(id)) & 3] = (uint(max(int(id), int(id))) / (921077713u | 1));
  c = ((uint(abs(int(c)))) | min(id, a));
  d += d;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((u / (uniforms[2].z | 1)) & 3) != ((u >> (i0 & 31)) & 3)) { d += (source[id % 42].z - raw.Load((c & 63) * 4)); continue; }
    c += (reversebits(array[id & 3]));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
