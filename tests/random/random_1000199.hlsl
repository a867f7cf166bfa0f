cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = c; c = a; a = t; }
  [branch] if (int(uint(min(int(b), int(4179067236u)))) >= int((int(d) >= int(a) ? v : a))) {
    array[max(a, c) & 3] = (countbits(array[id & 3]));
    [branch] if (int((a & u)) < int((c - 3388867209u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    c += (min(id, c) * (a + d));
  } else {
    a ^= b;
  }
  d ^= ((uint(abs(int(b)))) << (4294967295u & 31));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      d = ((v + 3238336182u) / (65u | 1));
      [branch] if (int((d + d)) >= int(b)) {
        array[d & 3] = d;
        b ^= (min(uniforms[3].z, id) | 65535u);
        d += min(id, 1416367696u);
      }
      [branch] if (int(u) >= int((u >> (i0 & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    [branch] if ((~id) < (c / (c | 1))) { v ^= (uint(min(int(v), int(uniforms[0].z))) - i0); discard; }
    u = uint(max(int(min(i0, u)), int((u & uniforms[1].z))));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
