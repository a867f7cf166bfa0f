cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = (u * 451951052u);
  a ^= array[raw.Load((u & 63) * 4) & 3];
  d ^= min((v << (id & 31)), 1416240288u);
  b ^= (uint(abs(int(d))));
  d ^= uint(max(int(uint(min(int(a), int(b)))), int((u ^ u))));
  array[(a % (d | 2)) & 3] = ((a << (1755486854u & 31)) - uniforms[b & 3].w);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
