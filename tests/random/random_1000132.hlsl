cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = c;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((v ^ uniforms[0].z) < uniforms[v & 3].w) { b += uint(int((id - c)) >> (3038851720u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (source[id % 42].z < typed[b & 63]) {
      b = ((d & c) ^ 255u);
      [branch] if (int((a >> (c & 31))) < int((id + 16u))) { { uint t = c; c = d; d = t; } continue; }
    }
  } }
  b += uint(min(int((d | c)), int((a * id))));
  a = array[raw.Load((d & 63) * 4) & 3];
  b = max(b, 4028661656u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 27) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 11) % 42];
  result[id] = r;
}
