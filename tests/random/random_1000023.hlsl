cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[typed[c & 63] & 3] = min((a >> (b & 31)), 2147483648u);
  a ^= uint(int(uint(min(int(a), int(d)))) >> (2482076927u & 31));
  { precise uint t = uint(min((float(c & 0xFFFF) * 0.25), ((float(c & 0xFFFF) * 0.25) * (float(int(b)) + asfloat(id))))); a += t; }
  d = max(uniforms[c & 3].w, 1020184345u);
  v += (v >> (1766564361u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
