cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= (array[d & 3] / ((uint(abs(int(d)))) | 1));
  a += ((d + 4294967295u) | 730301780u);
  [branch] if (((uint(max(int(c), int(d))) ^ id) & 1) == 0) {
    a ^= max((c * v), (b & 4294967280u));
  }
  { precise uint t = ((((u ^ d) & 1) == 0 ? c : id) % ((b + id) | 2)); d ^= t; }
  { precise uint t = (((uint(65536.0) ^ ((id & 7) < 5 ? id : a)) & 1) == 0 ? uint(int(id) >> (2147483648u & 31)) : (b + 16777215u)); d ^= t; }
  [branch] if (max(id, 4137692538u) < (a - a)) {
    v = v;
    { uint t = a; a = b; b = t; }
  } else {
    a ^= a;
  }
  u ^= min((u << (v & 31)), u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 18) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 22) % 42];
  result[id] = r;
}
