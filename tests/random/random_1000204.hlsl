cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= min((uniforms[1].z >= uniforms[2].z ? uniforms[1].z : uniforms[0].z), u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((b ^ a) & 1) == 0) { array[(uint(abs(int(a)))) & 3] = (d << ((a + 2147483647u) & 31)); break; }
    [branch] if (int(max(i0, 2690194792u)) >= int((((v ^ u) & 1) == 0 ? i0 : v))) { array[(uniforms[0].z % (2762746015u | 2)) & 3] = (uint(abs(int((b | 2940024384u))))); break; }
  } }
  c = a;
  [branch] if (((uniforms[2].z + id) & 3) != ((int(uniforms[2].z) < int(c) ? u : d) & 3)) {
    [branch] if ((uniforms[0].z / (id | 1)) >= c) {
      [branch] if (b < uniforms[a & 3].w) {
        u += uint(min(int(uniforms[uniforms[0].z & 3].w), int(3506581780u)));
        b ^= min(a, 1806316322u);
        v += (~uint(int(u) >> (32u & 31)));
      } else {
        v ^= uniforms[2].z;
        u += (uint(abs(int(max(u, 2854208974u)))));
        c += array[(countbits(uniforms[3].z)) & 3];
      }
    }
  }
  { uint t = c; c = b; b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 29) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedXor(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[22], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 35) % 42];
  result[id] = r;
}
