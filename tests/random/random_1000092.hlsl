cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((id / (c | 1))) >= int(array[v & 3])) {
    [branch] if ((array[c & 3] & 3) != ((b ^ 4294967280u) & 3)) {
      [branch] if ((id & 7) < 2) { b = (max(d, 4294967280u) & (d + id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((u / (i0 | 1)) >= max(u, 32u)) {
      b = a;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { uint t = a; a = d; d = t; }
        c += max(uint(max(int(i1), int(i1))), (b + 31u));
      } }
      [branch] if (int(uint(max(int(a), int(v)))) >= int((d | 3187797318u))) {
        { uint t = d; d = c; c = t; }
      } else {
        v = (uint(int(uniforms[0].z) >> (i0 & 31)) * uniforms[i0 & 3].w);
        d = min((b % (d | 2)), (~b));
      }
    } else {
      [branch] if (((u << (i0 & 31)) & 3) != (v & 3)) { break; }
      [branch] if ((b - id) >= uint(int(d) >> (d & 31))) {
        [branch] if (int((b + b)) >= int((b >> (id & 31)))) { b ^= ((b - c) & max(b, a)); break; }
        { precise uint t = array[b & 3]; d += t; }
        b += ((a | a) ^ d);
        d ^= array[(c & a) & 3];
      }
    }
  } }
  { precise uint t = (min(((float(d & 0xFFFF) * 0.25) + asfloat(c)), min(asfloat(b), float(uniforms[1].z))) <= (float(c & 0xFFFF) * 0.25) ? d : 3u); c = t; }
  { uint t = c; c = d; d = t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { precise uint t = uint(int(uint(int(b) >> (1863641346u & 31))) >> ((i0 * 609949747u) & 31)); c = t; }
    b += d;
  } }
  array[uniforms[0].z & 3] = max((v / (2147483648u | 1)), (uint(abs(int(c)))));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        c += (id >> (a & 31));
        [branch] if (int((b ^ 5u)) >= int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += (-id);
      } }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 16) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 35) % 42];
  result[id] = r;
}
