cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = c;
  array[texels.Load(int3(d & 7, id & 7, 0)).x & 3] = min(raw.Load((c & 63) * 4), uint(max(int(id), int(16u))));
  array[uint(int(id) >> (65535u & 31)) & 3] = array[(b / (3346678833u | 1)) & 3];
  d = ((id >= b ? d : d) - 16777215u);
  [forcecase] switch ((~a) & 7) {
  case 6: {
    [branch] if (int((d % (b | 2))) < int(uint(int(d) >> (uniforms[1].z & 31)))) {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        u += (uint(max(int(i0), int(uniforms[2].z))) - v);
        v ^= v;
        a += (d << ((reversebits(c)) & 31));
        u += (max(u, u) - uniforms[v & 3].w);
      } }
      [branch] if ((id & 7) < 3) {
        { uint t = b; b = d; d = t; }
        u ^= v;
      }
      [branch] if (((array[b & 3] ^ uint(max(int(a), int(b)))) & 1) == 0) {
        v = u;
        c += (((uniforms[b & 3].w ^ b) & 1) == 0 ? ((id & 7) < 6 ? a : c) : texels.Load(int3(id & 7, id & 7, 0)).y);
        b += max(uint(int(d) >> (64u & 31)), 2147483647u);
      }
    }
    break;
  }
  default:
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      a += uniforms[min(c, d) & 3].w;
    } }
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
