cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += texels.Load(int3((u * 0u) & 7, max(v, uniforms[3].z) & 7, 0)).w;
  [branch] if (((uint(max(int(uniforms[2].z), int(u))) ^ texels.Load(int3(uniforms[3].z & 7, v & 7, 0)).y) & 1) == 0) {
    a += ((c * a) | (u / (d | 1)));
    array[(c << (65535u & 31)) & 3] = uint(int((reversebits(b))) >> ((d ^ b) & 31));
    d ^= (~(uniforms[0].z - d));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c ^= uint(min(int(uniforms[3].z), int((a | 4015323988u))));
      d += uniforms[(a / (3691397786u | 1)) & 3].w;
    } }
  }
  [branch] if (int(max(b, 1795441371u)) >= int((v >> (b & 31)))) {
    [branch] if (int(((v & 3) != (uniforms[1].z & 3) ? uniforms[2].z : u)) < int(min(uniforms[3].z, 255u))) { a ^= array[(a >= uniforms[1].z ? id : b) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u += uint(int((u - u)) >> (min(u, v) & 31));
    v ^= v;
  }
  [branch] if ((d * a) < (c + b)) {
    u = ((v >> (v & 31)) / ((-uniforms[0].z) | 1));
    array[(uniforms[2].z + 939553832u) & 3] = (max(b, c) | (c ^ 2u));
    v = (v * (u < uniforms[0].z ? u : v));
    [branch] if ((((id << (2039650559u & 31)) ^ max(d, 1875545724u)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = a; a = b; b = t; }
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v += (min(u, uniforms[1].z) - uint(int(i0) >> (1232435970u & 31)));
      } }
    } else {
      a = (uint(min(int(a), int(a))) / (7u | 1));
      b = uniforms[uint(int(c) >> (a & 31)) & 3].w;
      b ^= uint(int((b + 16u)) >> (4028351081u & 31));
      b = uint(min(int(array[c & 3]), int((uniforms[0].z ^ 3487919806u))));
    }
  }
  array[(uint(abs(int(b)))) & 3] = (countbits((c + c)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
