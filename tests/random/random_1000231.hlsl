cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (id < (d << (1878220052u & 31))) {
    { uint t = d; d = a; a = t; }
    { precise uint t = (max(d, 2147483647u) - uint(max(int(c), int(2235051920u)))); d = t; }
    c = a;
  } else {
    b ^= ((uniforms[1].z - d) ^ (int(id) < int(d) ? a : b));
  }
  a = max((id * u), b);
  { precise uint t = (((d & 3) != (uniforms[2].z & 3) ? d : d) * b); b += t; }
  [branch] if ((((((v ^ d) & 1) == 0 ? b : d) ^ max(a, 2625403665u)) & 1) == 0) {
    a = max(max(c, 1881650866u), 7u);
  }
  [branch] if (int(d) >= int(c)) { discard; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
