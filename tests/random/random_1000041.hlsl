cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= (uint(int(uniforms[3].z) >> (uniforms[1].z & 31)) & 3414917844u);
  d += (max(a, a) ^ texels.Load(int3(d & 7, a & 7, 0)).x);
  { uint t = c; c = a; a = t; }
  { uint t = b; b = d; d = t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(min(d, 4222776734u)) >= int(texels.Load(int3(a & 7, d & 7, 0)).w)) { array[(d + 2237199713u) & 3] = a; break; }
    [branch] if (int((v * v)) >= int((v / (342275285u | 1)))) {
      u = ((i0 < v ? uniforms[3].z : v) >> (32u & 31));
      [branch] if (((d ^ (d * 0u)) & 1) == 0) { b += array[uint(min(int(b), int(3886992196u))) & 3]; break; }
      a = min(texels.Load(int3(a & 7, c & 7, 0)).z, (d ^ a));
    } else {
      { uint t = d; d = b; b = t; }
      [branch] if ((((u % (255u | 2)) ^ (countbits(u))) & 1) == 0) { break; }
      u = u;
      [branch] if ((id & 7) < 4) {
        u = uint(max(int(uniforms[0].z), int((uniforms[3].z + uniforms[0].z))));
        u += u;
        [branch] if (uniforms[i0 & 3].w >= ((id & 7) < 5 ? id : c)) { b += (array[b & 3] & (firstbithigh(id))); break; }
      }
    }
    [branch] if (int((firstbitlow(uniforms[2].z))) >= int((u / (u | 1)))) { continue; }
  } }
  [branch] if ((id & 7) < 1) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (b < i1) { break; }
        [branch] if (d < uint(min(int(c), int(2825410409u)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = min(u, 2147483647u);
      } }
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 25) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 3) % 42];
  result[id] = r;
}
