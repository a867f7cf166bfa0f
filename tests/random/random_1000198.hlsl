cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((a / (b | 1)) < max(a, id)) {
    { uint t = d; d = c; c = t; }
  } else {
    b ^= d;
    a ^= array[(d | 2347330236u) & 3];
    [branch] if ((d * id) < ((id & 7) < 2 ? c : a)) {
      u += v;
      [branch] if ((u << (u & 31)) >= uint(min(int(u), int(3462607057u)))) {
        array[max(b, b) & 3] = (a << (((id & 7) < 4 ? a : b) & 31));
        d += v;
      }
      u += ((v >> (uniforms[0].z & 31)) << (168727808u & 31));
      d += u;
    }
  }
  { uint t = c; c = a; a = t; }
  [branch] if (((v | 3167977995u) & 3) != ((v << (u & 31)) & 3)) {
    { uint t = d; d = a; a = t; }
    u = source[(uniforms[2].z < v ? v : uniforms[2].z) % 42].w;
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d ^= (c & array[b & 3]);
        u += uint(max(int(i1), int(255u)));
        [branch] if ((u ^ 2147483647u) < uint(min(int(c), int(c)))) { a = uint(min(int(min(c, id)), int(901956452u))); continue; }
      } }
      a = (int((-v)) < int(min(i0, 3377861109u)) ? (b * b) : id);
    } }
    u ^= ((uniforms[2].z / (uniforms[3].z | 1)) / (2787401647u | 1));
  }
  u ^= uint(int(u) >> (2397570694u & 31));
  [branch] if ((id & 7) < 2) { u += u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 22) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 38) % 42];
  result[id] = r;
}
