// A random program, cut down; compiled without optimisation (-Od). After the loop the compiler finds a value that is
// 0 on every path, the or of two registers that both hold 0, and the if-else around it joins that register with a 0
// of its else arm. The join is the constant, not the register, which the else arm never defines: forwarding the
// register gave a phi further down a source that does not dominate it.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((a | 2717225458u) >= (v >> (2851788200u & 31))) {
    [branch] if (((a ^ (reversebits(v))) & 1) == 0) { a += (((a & 3) != (d & 3) ? id : uniforms[1].z) % ((id * id) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((d >= id ? id : b) >= (c >> (4091381876u & 31))) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int(b) < int(b)) { { precise uint t = ((-(float(d & 0xFFFF) * 0.25)) < float(int(b)) ? c : 1431951525u); a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      b = (reversebits((b % (7u | 2))));
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
