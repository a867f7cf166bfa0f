cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = ((floor((abs(0.5)))) == float(int(d)) ? a : 2891885477u); b = t; }
  [branch] if (int(min(u, uniforms[3].z)) >= int((uniforms[3].z | v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a ^= (uint(abs(int((uniforms[3].z >= v ? id : c)))));
  { uint t = d; d = b; b = t; }
  [branch] if ((uniforms[2].z & 641u) < u) {
    { precise uint t = uint(min(asfloat(d), ((trunc(float(d))) + min(0.5, asfloat(c))))); c = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a ^= ((i0 < c ? i1 : uniforms[0].z) * 1984900876u);
        c += ((c * 255u) | (countbits(a)));
        a ^= ((id < b ? a : b) - (~id));
        u += uint(max(int((v >> (v & 31))), int((int(i1) < int(i1) ? uniforms[1].z : uniforms[2].z))));
      } }
      b ^= ((a << (d & 31)) / ((c - d) | 1));
    } }
  } else {
    array[(~d) & 3] = array[((b & 3) != (b & 3) ? uniforms[0].z : uniforms[3].z) & 3];
    { precise uint t = uint(int(min((float(int(d)) * float(int(id))), (floor(1e30))))); d = t; }
    { precise uint t = ((firstbitlow(b)) - (id << (d & 31))); b += t; }
    array[(uint(abs(int(uniforms[1].z)))) & 3] = a;
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
