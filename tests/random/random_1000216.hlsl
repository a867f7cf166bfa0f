// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((id * 2959543133u) & 7) {
  default:
  case 0: {
    array[uint(min(int(c), int(b))) & 3] = c;
    break;
  }
  case 5:
  case 1: {
    array[(uint(abs(int(u)))) & 3] = (~array[v & 3]);
    break;
  }
  }
  [branch] if ((id & 7) < 5) { { uint old; InterlockedMax(slots[id], d, old); c ^= old; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int(v) >= int((u << (16777215u & 31)))) {
    [branch] if (v >= (u << (3u & 31))) {
      [branch] if ((((firstbitlow(a)) ^ uint(min(int(v), int(id)))) & 1) == 0) {
        c += (uint(abs(int(array[v & 3]))));
      }
      u = u;
    } else {
      array[uint(min(int(id), int(c))) & 3] = array[a & 3];
      d ^= (int(uint(int(uniforms[3].z) >> (65u & 31))) < int((reversebits(id))) ? (id % (a | 2)) : (b & d));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b = v;
        { precise uint t = array[uint(int(65536.0)) & 3]; b = t; }
        { precise uint t = a; d += t; }
        [branch] if ((int(id) < int(a) ? b : a) < (a >> (uniforms[0].z & 31))) { b = uint(int(a) >> ((b % (d | 2)) & 31)); continue; }
      } }
    }
    d ^= ((id << (b & 31)) / ((c | v) | 1));
  } else {
    b = (max(id, a) ^ 3981887220u);
    a += uniforms[(uniforms[3].z % (1628299039u | 2)) & 3].w;
    { precise uint t = uint(saturate((((float(id & 0xFFFF) * 0.25) - 2.5e9) * float(c) + 65536.0)) * 255.0); b += t; }
  }
  { uint t = b; b = a; a = t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if ((id & 7) < 3) { b ^= (firstbitlow((reversebits(uniforms[3].z)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((u + u) >= (i1 >> (4228570103u & 31))) {
        b += uint(int((a & u)) >> ((d & d) & 31));
        { uint old; InterlockedExchange(slots[id], (a << (a & 31)), old); c ^= old; }
      } else {
        b += a;
        { uint old; InterlockedCompareExchange(slots[id], max(v, c), i0, old); a ^= old; }
        { precise uint t = ((floor(float(b))) != min((float(c) * (float(uniforms[0].z & 0xFFFF) * 0.25)), (saturate(65536.0))) ? c : 213051246u); b ^= t; }
      }
      u = uint(max(int((reversebits(v))), int((i0 | 2316282878u))));
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        { uint t = c; c = b; b = t; }
      } }
    } }
    c ^= min(uint(max(int(id), int(521197267u))), 1892692342u);
  } }
  d ^= (firstbithigh(uint(int(uniforms[2].z) >> (u & 31))));
  u = ((u << (v & 31)) * (uniforms[1].z >> (u & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 26) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedExchange(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[0], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 26) % 42];
  result[id] = r;
}
