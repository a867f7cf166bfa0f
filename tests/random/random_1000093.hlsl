// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[min(c, 3500134326u) & 3] = uint(min(int((d | 2147483647u)), int(a)));
  [branch] if (((d ^ (-id)) & 1) == 0) {
    c ^= (u ^ (uniforms[0].z << (a & 31)));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch ((reversebits(a)) & 7) {
      case 5: {
        v ^= (v + (reversebits(uniforms[1].z)));
        [branch] if (int((uniforms[0].z ^ 16777215u)) >= int(uint(max(int(d), int(b))))) { c += (firstbithigh((d + a))); break; }
        break;
      }
      case 1: {
        v ^= (int(i0) < int(uint(min(int(uniforms[2].z), int(uniforms[1].z)))) ? (firstbithigh(v)) : (v >> (uniforms[3].z & 31)));
        break;
      }
      case 4: {
        b ^= array[(reversebits(id)) & 3];
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        b = (firstbitlow((-c)));
      } }
      [forcecase] switch ((b << (64u & 31)) & 7) {
      case 1: {
        [branch] if (int(a) < int(uint(min(int(u), int(b))))) { break; }
        c = min((d * 3864561568u), (b % (3975514772u | 2)));
        break;
      }
      case 5: {
        { uint t = d; d = c; c = t; }
        v += i0;
        break;
      }
      default: {
        array[uint(min(int(d), int(id))) & 3] = ((d ^ id) & (c * 3u));
        break;
      }
      }
      array[uint(max(int(a), int(id))) & 3] = uint(max(int((id | c)), int((-uniforms[2].z))));
    } }
  }
  d += uint(int(image.SampleLevel(nearest, (float2(uint(min(int(c), int(a))) & 7, uniforms[d & 3].w & 7) + 0.5) / 8.0, 0).z));
  [branch] if ((uniforms[2].z % (uniforms[1].z | 2)) >= uint(min(int(c), int(b)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
