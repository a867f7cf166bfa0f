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
  a = (((id & 7) < 5 ? c : a) ^ 713833263u);
  d ^= (max(id, 4051949124u) / (uint(max(int(u), int(283921243u))) | 1));
  a ^= max(v, (id / (1667454966u | 1)));
  d += texels.Load(int3((-d) & 7, a & 7, 0)).z;
  [forcecase] switch ((uint(abs(int(d)))) & 7) {
  case 6: {
    a = uniforms[u & 3].w;
    break;
  }
  case 0: {
    a += b;
    a = max(texels.Load(int3(b & 7, c & 7, 0)).w, a);
    break;
  }
  default: {
    c += uint(int((c * 4294967295u)) >> (a & 31));
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
