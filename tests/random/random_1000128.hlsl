cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = ((u / (uniforms[1].z | 1)) >> ((v + 4060720032u) & 31));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((uint(max(int(v), int(v))) ^ texels.Load(int3(uniforms[3].z & 7, i0 & 7, 0)).y) & 1) == 0) {
      a += ((c * a) | (u / (d | 1)));
      array[(c << (65535u & 31)) & 3] = uint(int((reversebits(b))) >> ((d ^ b) & 31));
      d ^= (~(uniforms[0].z - id));
      c += ((d * b) / (348362642u | 1));
    }
    [branch] if ((((u ^ c) & 1) == 0 ? d : d) >= uint(int(image.SampleLevel(nearest, (float2(d & 7, i0 & 7) + 0.5) / 8.0, 0).y))) {
      [branch] if ((c % (b | 2)) < min(d, 3563399367u)) { a ^= array[(a >= uniforms[1].z ? id : c) & 3]; break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        u ^= ((v & v) + i1);
        v ^= i0;
      } }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        u += i0;
      } }
    }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        { uint t = d; d = c; c = t; }
        a = ((d >> (d & 31)) / ((-u) | 1));
        a ^= array[(d & 2326823261u) & 3];
      } }
      b += array[min(d, 2u) & 3];
      [branch] if ((id & 7) < 4) { u = i0; continue; }
    } }
    [branch] if (((v < i0 ? uniforms[0].z : v) & 3) != (uint(int(image.SampleLevel(nearest, (float2(uniforms[3].z & 7, u & 7) + 0.5) / 8.0, 0).w)) & 3)) { continue; }
  } }
  [branch] if (int(min(c, d)) < int((((a ^ v) & 1) == 0 ? c : b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a = (uint(min(int(a), int(a))) / (7u | 1));
  b = uniforms[uint(int(c) >> (a & 31)) & 3].w;
  b ^= uint(int((b + 16u)) >> (4028351081u & 31));
  b = uint(min(int(array[c & 3]), int((uniforms[0].z ^ 3487919806u))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
