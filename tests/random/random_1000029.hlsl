// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = (max(a, b) / (1261338938u | 1));
  b += b;
  c += (uniforms[d & 3].w ^ (b ^ 16u));
  [branch] if (int(uniforms[u & 3].w) >= int((-v))) {
    a += ((b / (v | 1)) << (((d & 3) != (id & 3) ? d : c) & 31));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a += a;
    } }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((id ^ 1083162114u) >= b) { continue; }
      [branch] if (((i0 ^ (b * uniforms[3].z)) & 1) == 0) {
        { precise uint t = (~b); a = t; }
        d ^= (d & 3130541087u);
        { precise uint t = ((max(float(d), (float(a & 0xFFFF) * 0.25)) * (float(int(b)) - float(int(u))) + max(float(c), 1e30)) != asfloat(v) ? d : 3531769711u); a = t; }
        c = array[(countbits(b)) & 3];
      } else {
        [branch] if (int((a + id)) < int((id * 2908761175u))) { { precise uint t = (min(float(c), (float(int(c)) + asfloat(u))) > (((float(id & 0xFFFF) * 0.25) * (float(d & 0xFFFF) * 0.25)) - (asfloat(c) * -1.0)) ? a : 0u); b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((d / (id | 1)) >= c) { b = (firstbitlow((c < a ? id : i0))); break; }
        array[(c ^ a) & 3] = ((d & 3) != (c & 3) ? (b & c) : (id + 1443374790u));
        [branch] if (id < (a + 16777215u)) { break; }
      }
    } }
    a ^= c;
  }
  { uint t = c; c = a; a = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
