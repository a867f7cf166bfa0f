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
  v = (uint(max(int(u), int(uniforms[3].z))) % ((u >= uniforms[2].z ? u : uniforms[1].z) | 2));
  a += max((firstbitlow(d)), uniforms[1].z);
  a = a;
  [branch] if ((((-b) ^ (uniforms[0].z >> (65535u & 31))) & 1) == 0) {
    b ^= uint(int((countbits(d))) >> ((u << (b & 31)) & 31));
  }
  d = ((-b) % (3419778063u | 2));
  b ^= raw.Load(((a - 4189756231u) & 63) * 4);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 20) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedXor(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[36], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 40) % 42];
  result[id] = r;
}
