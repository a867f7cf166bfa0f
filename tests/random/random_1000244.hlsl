cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += uniforms[3].z;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int(max(uniforms[1].z, b)) >= int((id >> (16777215u & 31)))) { d = (c / ((d + 4294967295u) | 1)); continue; }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        { precise uint t = array[(~c) & 3]; d = t; }
        { uint t = b; b = a; a = t; }
      } }
      a += array[(id << (u & 31)) & 3];
    } }
    [branch] if (((array[a & 3] ^ d) & 1) == 0) {
      [branch] if (int((~id)) < int((b * 3814497430u))) { break; }
      [branch] if (((v * uniforms[3].z) & 3) != ((u / (2730402388u | 1)) & 3)) { u = min((uint(abs(int(i0)))), i0); continue; }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if ((id & 7) < 5) { continue; }
    } }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      v = i1;
      { uint t = a; a = b; b = t; }
    } }
  } }
  a = uint(int(a) >> (array[uniforms[3].z & 3] & 31));
  [branch] if (uint(min(int(u), int(v))) >= uniforms[u & 3].w) {
    array[(uint(abs(int(d)))) & 3] = ((uint(abs(int(d)))) % ((countbits(b)) | 2));
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      array[(d / (a | 1)) & 3] = array[(d ^ a) & 3];
    } }
    v += max(((uniforms[1].z & 3) != (u & 3) ? u : uniforms[0].z), 16u);
    c ^= u;
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((d - a) & 3) != (c & 3)) {
        d += ((c * a) | uint(min(int(d), int(v))));
      } else {
        c += ((a - u) >= (id >> (d & 31)) ? (id * a) : array[id & 3]);
        array[(-id) & 3] = uint(int((a & 64u)) >> (641u & 31));
        [branch] if ((d >> (c & 31)) < (int(u) < int(u) ? a : b)) { { precise uint t = min((id & a), 1792965756u); b += t; } continue; }
      }
    } }
  }
  array[(v | 2u) & 3] = ((d & 4162128528u) >> (1306932690u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 9) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 10) % 42];
  result[id] = r;
}
