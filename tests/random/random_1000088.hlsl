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
  a ^= (firstbithigh(array[d & 3]));
  a = (uint(int(image.SampleLevel(nearest, (float2(a & 7, b & 7) + 0.5) / 8.0, 0).w)) / ((((b ^ c) & 1) == 0 ? a : b) | 1));
  [branch] if ((reversebits(b)) < (a + 1913876166u)) {
    a ^= ((id | b) + uint(int(b) >> (607683571u & 31)));
    d = ((b << (2394423481u & 31)) % ((d * 2669634714u) | 2));
    array[(v & 16u) & 3] = texels.Load(int3(id & 7, min(v, d) & 7, 0)).w;
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (i0 >= uniforms[0].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((max(d, 2568430985u) & 3) != (b & 3)) { { uint t = a; a = d; d = t; } break; }
      [branch] if (i0 < (i1 << (3178153080u & 31))) {
        [branch] if (max(u, i1) >= (i1 ^ i0)) { c = b; break; }
        a ^= (uint(int(i0) >> (918147664u & 31)) - 4294967280u);
        v ^= texels.Load(int3((i1 << (v & 31)) & 7, i1 & 7, 0)).x;
      } else {
        [branch] if ((id & 7) < 2) { break; }
        array[uint(max(int(c), int(d))) & 3] = ((a << (4061761813u & 31)) * max(b, 2130733845u));
      }
      [branch] if ((id ^ 3888168843u) >= array[b & 3]) { break; }
    } }
  } }
  [branch] if (((c ^ min(a, b)) & 1) == 0) { v = (uniforms[1].z / (47287897u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c ^= ((b | b) ^ (d >> (b & 31)));
  a = (-array[b & 3]);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
