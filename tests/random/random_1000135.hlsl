cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = c; c = b; b = t; }
  [branch] if (((u & 3) != (v & 3) ? a : uniforms[0].z) < (b * 3730182116u)) { a += (array[b & 3] & c); discard; }
  u = (u / (3330608660u | 1));
  [branch] if (int(((c & 3) != (uniforms[2].z & 3) ? a : d)) < int(d)) {
    [branch] if (int(uniforms[v & 3].w) < int((uint(abs(int(v)))))) {
      a += (array[id & 3] >> (raw.Load((u & 63) * 4) & 31));
    } else {
      c = (uint(max(int(a), int(id))) | (d < c ? c : b));
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
