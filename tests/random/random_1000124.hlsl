cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = a; b += t; }
  [forcecase] switch ((countbits(uniforms[1].z)) & 7) {
  case 0:
  case 3:
  case 4: {
    array[(c << (id & 31)) & 3] = array[b & 3];
    break;
  }
  default: {
    c ^= array[(id + 1889894689u) & 3];
    [branch] if (c < array[c & 3]) {
      [branch] if ((((c / (3519401436u | 1)) ^ array[a & 3]) & 1) == 0) { { uint t = a; a = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((d + uniforms[3].z)) >= int((int(id) < int(d) ? uniforms[1].z : b))) {
        c += uint(min(int(id), int(a)));
        a += c;
        array[(firstbithigh(a)) & 3] = ((u ^ d) + id);
        a = v;
      } else {
        c ^= (b + 32u);
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = c; c = a; a = t; }
        [branch] if ((i0 & 3) != ((b & 16777215u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      a = max(a, (d * uniforms[0].z));
    } else {
      { precise uint t = min(c, 65u); c += t; }
    }
    break;
  }
  }
  a += texels.Load(int3(b & 7, (a | 2619804323u) & 7, 0)).y;
  array[(reversebits(d)) & 3] = ((b * 3186157467u) * 4294967280u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
