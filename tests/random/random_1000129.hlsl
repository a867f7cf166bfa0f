cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= (a ^ 3115197075u);
  b = uint(min(int(max(id, uniforms[0].z)), int(a)));
  { uint t = b; b = d; d = t; }
  [branch] if (min(u, 2u) >= (firstbithigh(id))) {
    [branch] if (int(v) >= int((id << (u & 31)))) {
      u ^= min((v | uniforms[0].z), 1087575743u);
      u ^= u;
      c += ((id % (255u | 2)) + (uniforms[1].z | 79815864u));
    }
    v += (v * 1864987820u);
    v ^= (uint(min(int(u), int(v))) >= ((u & 3) != (u & 3) ? u : v) ? (uniforms[3].z % (7u | 2)) : (v + 4140389641u));
    [branch] if (int(uniforms[v & 3].w) < int((v + uniforms[1].z))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    { uint t = a; a = d; d = t; }
    u = min((uniforms[2].z + v), 2310250389u);
    c = d;
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a = (int((v - a)) >= int((d < d ? a : b)) ? (a >= c ? a : d) : uniforms[id & 3].w);
        [branch] if ((((a & 708093394u) ^ ((id & 7) < 2 ? i1 : d)) & 1) == 0) { break; }
      } }
      d += a;
    } }
  }
  d = v;
  u ^= uniforms[2].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
