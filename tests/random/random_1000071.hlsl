// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = a; a = d; d = t; }
  { precise uint t = (int(b) >= int(((id & 7) < 4 ? u : d)) ? (int(b) >= int(c) ? c : d) : (b * d)); b ^= t; }
  [branch] if ((uint(int(u) >> (uniforms[3].z & 31)) & 3) != ((c - d) & 3)) {
    a = array[(a + b) & 3];
    { precise uint t = uint(float(c)); a ^= t; }
  } else {
    d = ((id << (31u & 31)) / (4191917921u | 1));
    { precise uint t = uint(min((max(float(int(a)), asfloat(b)) + asfloat(b)), float(int(id)))); c = t; }
  }
  [branch] if (int((a / (7u | 1))) >= int(uniforms[c & 3].w)) { discard; }
  a ^= min(uniforms[uniforms[2].z & 3].w, (id >> (3778675720u & 31)));
  { precise uint t = ((b - 16u) >= (firstbitlow(uniforms[3].z)) ? max(d, id) : (b ^ id)); b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
