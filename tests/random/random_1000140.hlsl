cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += uint(min(int(uint(min(int(v), int(u)))), int((uniforms[1].z >> (uniforms[3].z & 31)))));
  u = ((firstbitlow(uniforms[1].z)) >> (uniforms[3].z & 31));
  [branch] if (((uint(int(d) >> (1738739196u & 31)) ^ (b | 2083321468u)) & 1) == 0) {
    a ^= b;
    d += ((int(c) >= int(d) ? a : d) | 953136432u);
  }
  [branch] if (int((countbits(uniforms[0].z))) < int(max(v, 2093351717u))) {
    v ^= (uint(max(int(u), int(uniforms[1].z))) & 4021010414u);
    c ^= max((countbits(b)), (b >> (u & 31)));
    v ^= (~max(uniforms[0].z, uniforms[0].z));
  } else {
    [branch] if (int(uint(min(int(u), int(uniforms[2].z)))) < int(((v & 3) != (uniforms[2].z & 3) ? v : u))) { c += (reversebits((firstbithigh(d)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(array[id & 3]) < int(min(u, d))) {
      array[(a % (b | 2)) & 3] = id;
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((d % (id | 2))) >= int(b)) { break; }
    } }
  }
  b += uint(int((d | 2880222813u)) >> (3744740802u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
