cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (v >= uniforms[1].z) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (((firstbithigh(a)) & 3) != (uint(max(int(d), int(a))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((i0 & 2147483648u) >= uniforms[v & 3].w) { break; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        { precise uint t = uint(min(int((uniforms[2].z >> (32u & 31))), int(source[c % 42].z))); b = t; }
        b ^= ((c - uniforms[0].z) / ((id % (3977200557u | 2)) | 1));
      } }
    } }
    [branch] if (((b * b) & 3) != ((d + 65u) & 3)) {
      [branch] if (uniforms[uniforms[3].z & 3].w >= (uniforms[1].z & uniforms[2].z)) {
        { uint t = d; d = c; c = t; }
        b += ((uint(abs(int(uniforms[0].z)))) + v);
        { precise uint t = (countbits((c ^ 3338484381u))); d += t; }
      }
    } else {
      a = a;
      { precise uint t = uint(max(int(uint(min(int(d), int(2780818152u)))), int(min(b, u)))); b += t; }
    }
  }
  c = min(array[c & 3], (int(id) >= int(d) ? uniforms[0].z : d));
  d = v;
  c = max(min(b, uniforms[1].z), 1978423224u);
  [branch] if (int((c - d)) >= int(id)) {
    d += uint(int((c - a)) >> (641u & 31));
    v = max(u, min(uniforms[2].z, 2553282077u));
    v += raw.Load((raw.Load((uniforms[1].z & 63) * 4) & 63) * 4);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
