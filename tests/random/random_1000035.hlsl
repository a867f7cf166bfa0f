cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = min(id, 2299031345u);
  [branch] if (((uniforms[v & 3].w ^ u) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((((u - 113250924u) ^ (a >= id ? b : id)) & 1) == 0) {
    u = ((v % (uniforms[2].z | 2)) * (u ^ 255u));
  }
  u ^= uniforms[1].z;
  v = v;
  c = b;
  [branch] if (int((uniforms[1].z % (uniforms[3].z | 2))) >= int(uniforms[u & 3].w)) { b += d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
