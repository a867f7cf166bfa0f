// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = id;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((((a - c) ^ min(id, 1u)) & 1) == 0) { c ^= c; break; }
    [branch] if ((array[c & 3] & 3) != (id & 3)) { break; }
  } }
  [branch] if (int(max(c, b)) >= int((d << (2831844962u & 31)))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      array[a & 3] = min((countbits(c)), (id ^ id));
      [branch] if ((int(c) >= int(id) ? d : id) < uint(int(d) >> (7u & 31))) {
        d = (d * 32u);
        v ^= (~(uniforms[1].z % (3768660546u | 2)));
      }
      c += d;
    } }
    b ^= array[(b | v) & 3];
    a ^= (a * 1934641475u);
  } else {
    a = id;
    [branch] if (((u | u) & 3) != (u & 3)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v += v;
      } }
    } else {
      c += max(max(id, c), (a >> (id & 31)));
    }
    c ^= id;
    b = ((id & 7) < 6 ? a : id);
  }
  b = (uint(max(int(id), int(c))) * (d & d));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
