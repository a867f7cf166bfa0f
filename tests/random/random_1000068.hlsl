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
  c ^= d;
  d += (-array[id & 3]);
  d = c;
  v ^= v;
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((b - 535111116u) < uint(min(int(d), int(4151823732u)))) {
      v = ((uniforms[3].z >> (v & 31)) - (firstbitlow(v)));
    } else {
      [branch] if ((id * uniforms[2].z) >= ((id & 7) < 6 ? u : d)) { continue; }
      v = source[typed[v & 63] % 42].z;
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        d += ((((b ^ a) & 1) == 0 ? id : d) % (max(id, a) | 2));
      } }
    }
  } }
  [branch] if (((c ^ source[v % 42].z) & 1) == 0) {
    b = a;
    [branch] if (int((-c)) >= int(d)) {
      [branch] if ((reversebits(v)) < u) {
        [branch] if (int(uint(int(c) >> (d & 31))) < int((firstbithigh(b)))) { array[typed[a & 63] & 3] = (min(b, b) < a ? uniforms[3].z : min(d, 64u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      d = raw.Load((uint(int(a) >> (b & 31)) & 63) * 4);
    }
    d ^= array[(u & b) & 3];
    u = uint(int((-v)) >> (uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).y)) & 31));
  } else {
    [branch] if (((v | 3244557544u) & 3) != ((uniforms[0].z * u) & 3)) {
      b ^= ((v / (c | 1)) & 223673738u);
      b += (uint(int(image.SampleLevel(nearest, (float2(a & 7, id & 7) + 0.5) / 8.0, 0).y)) << ((c | uniforms[3].z) & 31));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b = array[(d | a) & 3];
        v ^= uniforms[3].z;
        array[(int(v) < int(b) ? a : id) & 3] = max(c, (((d ^ d) & 1) == 0 ? v : a));
      } }
    }
  }
  b ^= uint(min(int(b), int(0u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
