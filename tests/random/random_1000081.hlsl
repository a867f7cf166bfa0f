// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= max((int(id) >= int(d) ? id : a), uint(int(a) >> (d & 31)));
  u ^= ((uniforms[0].z | 2147483647u) - min(v, v));
  [branch] if (((u ^ uint(max(int(v), int(uniforms[2].z)))) & 1) == 0) {
    [branch] if (int((uint(abs(int(id))))) < int((d * d))) {
      [branch] if (int((u * v)) >= int((v + u))) {
        b += ((u >> (65535u & 31)) | 31u);
      } else {
        d = (min(c, 1826346703u) + (uniforms[0].z * a));
      }
      { precise uint t = (uint(max(int(c), int(4294967280u))) ^ 4256434157u); a ^= t; }
    }
    c = array[(a * 74465921u) & 3];
    { uint old; InterlockedAdd(slots[id], (uniforms[2].z >> (u & 31)), old); b ^= old; }
  } else {
    [branch] if ((array[d & 3] & 3) != ((id * d) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint old; InterlockedCompareExchange(slots[id], (a - d), (d | 4294967280u), old); b ^= old; }
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d = b;
        { precise uint t = uint(((float(i0) - float(uniforms[2].z)) * (round(-1.0)) + max((float(a & 0xFFFF) * 0.25), float(int(b))))); c += t; }
        [branch] if ((((firstbitlow(i0)) ^ (v * 641u)) & 1) == 0) { d += ((id ^ 485967287u) * 4260952822u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      array[(c * 1143548664u) & 3] = b;
    }
    d = uniforms[3].z;
    a += ((a << (16u & 31)) / (d | 1));
    d = (d >> ((u >> (id & 31)) & 31));
  }
  d = (uint(min(int(b), int(id))) * 4184496186u);
  d ^= c;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 15) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAnd(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[26], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 13) % 42];
  result[id] = r;
}
