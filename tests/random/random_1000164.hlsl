cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (u >= (uniforms[0].z + v)) {
    [branch] if ((uniforms[0].z - d) >= (d & id)) {
      u = uniforms[1].z;
      d += ((id / (d | 1)) >> ((b % (a | 2)) & 31));
      v ^= uniforms[3].z;
    } else {
      [branch] if (min(id, c) >= max(d, 641u)) {
        { uint t = b; b = a; a = t; }
        d += uniforms[(a * id) & 3].w;
        u = ((countbits(u)) - uint(min(int(u), int(uniforms[2].z))));
        v = ((v >> (u & 31)) >> ((v | v) & 31));
      } else {
        d += (firstbitlow((b + id)));
      }
    }
  }
  [branch] if ((d & 3) != (min(v, a) & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      array[id & 3] = (c / (max(c, a) | 1));
      [branch] if ((((uniforms[3].z | v) ^ (v & 2853854548u)) & 1) == 0) { c += v; break; }
    } }
    v ^= uniforms[(uniforms[1].z + 1142390869u) & 3].w;
    { uint t = a; a = b; b = t; }
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (u < uniforms[v & 3].w) { b = ((firstbithigh(a)) - 1571374572u); continue; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        u += min((i0 * i1), (v >= v ? uniforms[3].z : uniforms[2].z));
      } }
      d ^= array[(c * b) & 3];
    } }
  }
  a += max(d, 2647304653u);
  b = (firstbitlow((d >> (b & 31))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 28) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 8) % 42];
  result[id] = r;
}
