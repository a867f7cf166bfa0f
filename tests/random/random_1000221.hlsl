cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += (v / ((countbits(id)) | 1));
  [branch] if (int(array[d & 3]) >= int(array[c & 3])) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        b = b;
        a += (id ^ b);
        array[id & 3] = (uniforms[c & 3].w >> (64u & 31));
        b = b;
      } }
      d ^= max((id + 2197136207u), 5u);
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v += (i1 ^ (i0 - uniforms[0].z));
        u ^= uniforms[i1 & 3].w;
        a += c;
      } }
      [branch] if ((v >> (240430160u & 31)) >= u) {
        a ^= (b < a ? min(c, i0) : d);
        b += d;
        [branch] if (int(min(a, b)) < int((id + d))) { { uint old; InterlockedAdd(slots[id], (b << (i0 & 31)), old); d ^= old; } continue; }
      }
    } }
    d = d;
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((uint(int(u) >> (a & 31)) ^ (uniforms[0].z >= v ? v : c)) & 1) == 0) { continue; }
    [branch] if (int((u ^ 1733773312u)) >= int(((id & 7) < 5 ? a : d))) {
      v += v;
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b = (i0 & uint(int(d) >> (i0 & 31)));
        [branch] if ((b | id) < (d << (d & 31))) { break; }
      } }
      [branch] if ((id + 161907586u) >= id) { array[(c % (a | 2)) & 3] = ((id & 7) < 6 ? (countbits(d)) : c); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      [branch] if (int(max(v, 2747352126u)) >= int(max(uniforms[1].z, 3376221121u))) { v += (countbits((uint(abs(int(v)))))); break; }
      { uint t = b; b = a; a = t; }
      [branch] if (int(uniforms[0].z) >= int((i0 >> (448532142u & 31)))) { v = (firstbithigh(uint(max(int(uniforms[3].z), int(646855189u))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((countbits(uniforms[2].z)) >= (int(u) >= int(u) ? u : uniforms[0].z)) { c += ((firstbithigh(b)) >= min(b, a) ? (v << (id & 31)) : d); continue; }
    }
    [branch] if ((id & 7) < 4) { d += (uint(max(int(c), int(b))) * 7u); continue; }
    array[(a >> (id & 31)) & 3] = ((id - b) - (i0 * 3981076362u));
  } }
  array[(c / (u | 1)) & 3] = (uniforms[v & 3].w * (b - d));
  d = (d / (152365910u | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 34) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMax(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[24], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 23) % 42];
  result[id] = r;
}
