// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        array[max(d, i2) & 3] = (int(max(c, d)) < int(max(v, d)) ? (id & b) : (int(d) < int(b) ? id : c));
        a ^= ((uint(abs(int(uniforms[0].z)))) % (uint(int(d) >> (id & 31)) | 2));
        [branch] if (int((d >= u ? i1 : a)) >= int((a | c))) { d = array[(a ^ a) & 3]; break; }
      } }
      [branch] if (max(i0, 32u) >= (u / (uniforms[1].z | 1))) { break; }
      [branch] if (int(min(i1, 4294967295u)) < int((i0 * i0))) { continue; }
      [branch] if ((((v | 1479560755u) ^ i0) & 1) == 0) { array[id & 3] = ((b << (662742518u & 31)) >> (max(id, d) & 31)); break; }
    } }
    [branch] if ((max(a, d) & 3) != (max(d, 3704957700u) & 3)) { break; }
    [branch] if ((a & i0) >= id) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  u ^= ((uniforms[2].z >= v ? u : v) & 7u);
  d += ((uniforms[1].z | uniforms[1].z) - (~uniforms[2].z));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((uint(abs(int(i0)))) < u) { continue; }
    [branch] if (int(c) >= int((d / (b | 1)))) {
      [branch] if ((uint(min(int(uniforms[0].z), int(uniforms[3].z))) & 3) != ((v | uniforms[2].z) & 3)) { d ^= ((id % (505421358u | 2)) / (uint(min(int(d), int(id))) | 1)); continue; }
      u += uniforms[max(u, 16777215u) & 3].w;
    } else {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        d += ((id & 7) < 4 ? (id >> (2699537725u & 31)) : (d + c));
        [branch] if ((id & 7) < 5) { a += (~(firstbitlow(b))); continue; }
        [branch] if (((uint(max(int(b), int(a))) ^ raw.Load((uniforms[3].z & 63) * 4)) & 1) == 0) { v += u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += uniforms[(id ^ 0u) & 3].w;
      } }
      [branch] if (b < max(uniforms[2].z, uniforms[0].z)) {
        array[(a + 2629213079u) & 3] = typed[d & 63];
        a ^= ((id & a) & (~c));
        [branch] if (int(uint(int(c) >> (id & 31))) >= int(max(id, a))) { d += ((uint(abs(int(u)))) & (c >= i0 ? b : uniforms[0].z)); break; }
      } else {
        u = (((i0 ^ (u << (i0 & 31))) & 1) == 0 ? v : (u >> (1u & 31)));
        [branch] if (int((b << (d & 31))) >= int((uint(abs(int(v)))))) { a = ((firstbitlow(b)) + (d - 2181411238u)); continue; }
      }
      u ^= ((u << (2136744599u & 31)) | (v >> (u & 31)));
      c += (((uint(abs(int(id)))) & 3) != (uint(max(int(id), int(id))) & 3) ? (countbits(id)) : (d / (a | 1)));
    }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      a ^= (~(~a));
      u = ((uniforms[0].z / (4294967295u | 1)) + (i1 ^ 16777215u));
      a ^= ((c >> (2230478098u & 31)) << (array[b & 3] & 31));
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        [branch] if (int(uint(max(int(c), int(b)))) >= int(id)) { u = (uniforms[i0 & 3].w - (uniforms[2].z >= i0 ? i1 : u)); break; }
        c ^= b;
      } }
    } }
    [branch] if ((reversebits(i0)) >= source[i0 % 42].y) { break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 3) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 10) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
