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
  [branch] if (int(v) < int((u % (3794009596u | 2)))) {
    d = max((b + id), uint(min(int(b), int(id))));
    u += v;
    b += (uint(min(int(b), int(3866951324u))) * (d - 4131291033u));
  } else {
    u = uint(int(image.SampleLevel(nearest, (float2(u & 7, v & 7) + 0.5) / 8.0, 0).z));
  }
  array[max(a, d) & 3] = (uint(max(int(id), int(uniforms[1].z))) % (uniforms[id & 3].w | 2));
  d += c;
  v = (v % ((uniforms[0].z ^ u) | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 2) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 34) % 42];
  result[id] = r;
}
