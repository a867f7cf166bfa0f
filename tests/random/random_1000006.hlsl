cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((a | uniforms[3].z) < (id ^ id)) {
    a ^= ((b >= d ? b : c) & 3873697928u);
    { uint t = d; d = c; c = t; }
    [branch] if (uniforms[uniforms[1].z & 3].w >= uniforms[u & 3].w) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int((u >> (b & 31))) < int(d)) { c ^= min((c >> (872837551u & 31)), (i0 - 483290620u)); break; }
        { precise uint t = (min(u, a) * (c >= u ? b : d)); a ^= t; }
      } }
      { uint t = b; b = c; c = t; }
      [branch] if (int((v / (255u | 1))) >= int((u * 65u))) { d = ((uniforms[0].z % (id | 2)) + 7u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((b | 641u)) < int(id)) {
        a = (max(a, 1595411322u) ^ uint(int(d) >> (2192205375u & 31)));
      }
      array[(c % (d | 2)) & 3] = v;
      b ^= uint(max(int(min(id, 2147483648u)), int(a)));
    } }
  }
  d += id;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((c << (1u & 31)) < uint(int(c) >> (3571988528u & 31))) { b = (firstbithigh((d & d))); continue; }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      a ^= (a * (b + d));
      { precise uint t = c; a = t; }
    } }
  } }
  [branch] if (min(a, v) >= uint(int(c) >> (id & 31))) {
    d += (uint(int(d) >> (u & 31)) % (uint(int(a) >> (2066371086u & 31)) | 2));
    b += (firstbithigh(b));
    [branch] if (int((c + id)) >= int(uint(int(id) >> (id & 31)))) { c ^= (id % (a | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { precise uint t = b; a = t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
