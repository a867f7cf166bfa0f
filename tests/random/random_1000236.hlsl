cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    u += uniforms[(i0 + 3569119889u) & 3].w;
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      d ^= id;
    } }
  } }
  c = (reversebits((-b)));
  a += array[(uint(abs(int(a)))) & 3];
  { precise uint t = min((((v ^ a) & 1) == 0 ? id : c), max(a, c)); c ^= t; }
  b ^= v;
  c = (b + min(b, v));
  [branch] if ((id & 7) < 2) {
    [branch] if ((c << (c & 31)) >= (-a)) {
      d += ((c < d ? a : v) - (((c ^ id) & 1) == 0 ? id : id));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b += a;
        v += (min(u, i0) >> ((u + u) & 31));
        [branch] if ((d - v) >= (c + d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = uniforms[texels.Load(int3(d & 7, c & 7, 0)).y & 3].w; c += t; }
      } }
      [branch] if (int(a) >= int(uint(int(image.SampleLevel(nearest, (float2(v & 7, id & 7) + 0.5) / 8.0, 0).z)))) {
        array[(v - 4242008724u) & 3] = (max(b, b) >= (u - d) ? (c ^ 64u) : (a >> (1796514248u & 31)));
        { uint t = c; c = a; a = t; }
      } else {
        v = uint(max(int(u), int(v)));
        c += uint(int(d) >> (uint(int(c) >> (2u & 31)) & 31));
        [branch] if ((uint(min(int(a), int(3161584844u))) & 3) != (d & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += (c & 765536512u);
      }
      d = (int((~d)) >= int(c) ? (id | b) : (d - d));
    } else {
      [branch] if ((max(d, 641u) & 3) != (uint(max(int(uniforms[0].z), int(v))) & 3)) {
        [branch] if (((a ^ uint(max(int(id), int(c)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(int(b) < int(id) ? d : a) & 3] = c;
        b ^= a;
      } else {
        { precise uint t = c; b += t; }
        u ^= ((v * 32u) < v ? (u >= v ? uniforms[2].z : uniforms[2].z) : uint(min(int(u), int(2u))));
        array[uint(min(int(d), int(a))) & 3] = uniforms[2].z;
        d += ((a / (a | 1)) - 3492167715u);
      }
      [branch] if ((a - 3964717956u) < (c << (id & 31))) {
        { precise uint t = uniforms[3].z; c ^= t; }
      } else {
        a += (int(min(id, c)) >= int((c / (4011861453u | 1))) ? (countbits(id)) : array[d & 3]);
      }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 24) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedOr(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[39], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 27) % 42];
  result[id] = r;
}
