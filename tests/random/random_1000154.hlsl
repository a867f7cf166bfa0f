// Compiled without optimisation.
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
  [branch] if (int((b - 3534208556u)) < int((a * 2443957277u))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      u = uniforms[v & 3].w;
    } }
  }
  b = b;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    array[uniforms[c & 3].w & 3] = array[min(b, i0) & 3];
    [branch] if ((((b - v) ^ (b >> (638899204u & 31))) & 1) == 0) {
      c += typed[uint(min(int(b), int(c))) & 63];
    } else {
      [branch] if (((uint(int(id) >> (b & 31)) ^ (d + d)) & 1) == 0) {
        a += (uint(abs(int((firstbithigh(a))))));
      }
      [branch] if ((countbits(i0)) < (u | 1268844004u)) {
        c ^= (max(c, 417923636u) - 2937446576u);
        array[raw.Load((a & 63) * 4) & 3] = uint(min(int(min(u, c)), int(3868206799u)));
      }
      [branch] if (((uniforms[3].z ^ ((u & 3) != (uniforms[2].z & 3) ? i0 : uniforms[2].z)) & 1) == 0) { continue; }
    }
  } }
  array[(c % (b | 2)) & 3] = (firstbithigh(max(v, b)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
