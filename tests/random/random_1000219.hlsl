cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (max(a, a) ^ (a % (c | 2))); d += t; }
  [branch] if ((uint(max(int(c), int(3981915985u))) & 3) != (uint(int(c) >> (c & 31)) & 3)) {
    c ^= ((uint(abs(int(d)))) >> (65u & 31));
    { precise uint t = (reversebits(max(id, b))); b += t; }
    d += (source[id % 42].z - raw.Load((c & 63) * 4));
  } else {
    { precise uint t = d; d = t; }
  }
  { precise uint t = (uniforms[d & 3].w & (d << (4025007461u & 31))); b ^= t; }
  array[(c / (32u | 1)) & 3] = (-(b >> (a & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
