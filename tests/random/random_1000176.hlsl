cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += uint(max(int((c >> (d & 31))), int(1u)));
  v += (uniforms[uniforms[3].z & 3].w * (~uniforms[0].z));
  b = d;
  u ^= (v / ((firstbithigh(v)) | 1));
  { uint old; InterlockedCompareExchange(slots[id], source[b % 42].x, (uint(abs(int(b)))), old); b ^= old; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 12) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMax(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[11], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 19) % 42];
  result[id] = r;
}
