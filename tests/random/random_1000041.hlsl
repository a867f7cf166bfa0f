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
  [branch] if (int((id * 1064592678u)) < int(uint(int(c) >> (d & 31)))) {
    c ^= uint(int(image.SampleLevel(nearest, (float2((a - id) & 7, d & 7) + 0.5) / 8.0, 0).y));
    u += uint(int(image.SampleLevel(nearest, (float2((u + uniforms[2].z) & 7, uniforms[uniforms[0].z & 3].w & 7) + 0.5) / 8.0, 0).x));
    v ^= u;
    d += max((id - 3085411901u), uint(int(image.SampleLevel(nearest, (float2(uniforms[3].z & 7, d & 7) + 0.5) / 8.0, 0).w)));
  }
  u = (max(u, uniforms[1].z) - (v >> (2u & 31)));
  c = c;
  d ^= (id * 297610326u);
  { uint t = b; b = a; a = t; }
  b += array[uint(min(int(b), int(3886992196u))) & 3];
  [forcecase] switch ((a % (2105983308u | 2)) & 7) {
  default:
  case 3: {
    d ^= uniforms[2].z;
    break;
  }
  case 7: {
    c = ((d ^ a) | (reversebits(v)));
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 22) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 19) % 42];
  result[id] = r;
}
