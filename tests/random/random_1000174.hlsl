cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  uint e0 = source[(id + 1) % 42].x * 3u;
  uint e1 = source[(id + 2) % 42].y * 5u;
  uint e2 = source[(id + 3) % 42].z * 7u;
  uint e3 = source[(id + 4) % 42].w * 9u;
  uint e4 = source[(id + 5) % 42].x * 11u;
  uint e5 = source[(id + 6) % 42].y * 13u;
  uint e6 = source[(id + 7) % 42].z * 15u;
  uint e7 = source[(id + 8) % 42].w * 17u;
  uint e8 = source[(id + 9) % 42].x * 19u;
  uint e9 = source[(id + 10) % 42].y * 21u;
  uint e10 = source[(id + 11) % 42].z * 23u;
  uint e11 = source[(id + 12) % 42].w * 25u;
  uint e12 = source[(id + 13) % 42].x * 27u;
  uint e13 = source[(id + 14) % 42].y * 29u;
  uint e14 = source[(id + 15) % 42].z * 31u;
  uint e15 = source[(id + 16) % 42].w * 33u;
  uint e16 = source[(id + 17) % 42].x * 35u;
  uint e17 = source[(id + 18) % 42].y * 37u;
  uint e18 = source[(id + 19) % 42].z * 39u;
  uint e19 = source[(id + 20) % 42].w * 41u;
  v ^= ((v >> (uniforms[3].z & 31)) >> ((uniforms[3].z ^ uniforms[0].z) & 31));
  e9 += e11;
  { uint t = e1; e1 = e0; e0 = t; }
  e13 ^= ((~e13) / (e14 | 1));
  u ^= v;
  v = ((int(uniforms[1].z) >= int(u) ? uniforms[2].z : v) * uint(max(int(uniforms[1].z), int(1209991801u))));
  { uint t = e18; e18 = e8; e8 = t; }
  [branch] if ((e16 * e5) >= (uniforms[2].z - e19)) {
    [branch] if ((uniforms[0].z ^ 1305439840u) >= c) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        e17 += (e10 ^ array[v & 3]);
        [branch] if (((uint(abs(int(v)))) & 3) != ((i0 % (65u | 2)) & 3)) { e4 += (e11 * e17); break; }
        array[id & 3] = (array[i0 & 3] >> ((e6 + b) & 31));
      } }
      v += ((((u | v) ^ u) & 1) == 0 ? max(v, u) : u);
      v = (uniforms[u & 3].w * 3802568978u);
    }
    e18 = uint(max(int((int(e18) < int(uniforms[2].z) ? e14 : v)), int(3u)));
  }
  e19 = c;
  v = uniforms[uint(min(int(u), int(u))) & 3].w;
  array[uint(int(e7) >> (e7 & 31)) & 3] = max((e15 % (e5 | 2)), 1718673502u);
  [branch] if ((((e8 << (e19 & 31)) ^ (firstbitlow(e9))) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((firstbitlow(e5)) < b) { break; }
      [branch] if ((uint(int(e9) >> (3638369941u & 31)) & 3) != ((e7 + e15) & 3)) { { uint t = e3; e3 = e7; e7 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    e0 = (e15 / (549070601u | 1));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      e12 = ((int(e15) < int(i0) ? c : u) ^ (v ^ 2u));
      [branch] if (int((v < v ? uniforms[2].z : uniforms[3].z)) >= int(i0)) {
        e13 = uint(int(max(e14, 1371597552u)) >> (2070110763u & 31));
        [branch] if (e3 >= array[e14 & 3]) { break; }
      }
      d += min(array[e13 & 3], max(b, u));
      v += uniforms[0].z;
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        e3 += max(id, min(e9, b));
      } }
    } }
    e7 = ((((d / (969202706u | 1)) ^ ((u & 3) != (e11 & 3) ? e3 : v)) & 1) == 0 ? (a >= e15 ? d : e1) : uniforms[e10 & 3].w);
  }
  v = uint(int((-v)) >> (min(v, uniforms[0].z) & 31));
  [branch] if ((((e14 | b) ^ uniforms[e18 & 3].w) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c ^= (max(e13, 212576975u) | 4090945572u);
      e13 = (e2 % (1185505037u | 2));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        e12 ^= uint(min(int(((e9 & 3) != (e18 & 3) ? e9 : d)), int(1759129966u)));
        [branch] if (e3 >= e19) { continue; }
        e2 += uint(int(e11) >> (363707947u & 31));
        v += i0;
      } }
      e14 += ((u >> (i0 & 31)) << ((e9 | e4) & 31));
    } }
    e19 = (reversebits(e14));
    e19 = ((d | e19) | 1351680534u);
  } else {
    [branch] if ((((e14 | 3339907103u) ^ (e4 & 2809841265u)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        e5 ^= e12;
        e3 ^= ((int(u) < int(e4) ? e17 : e9) / (u | 1));
      } }
      a ^= e5;
    } else {
      e15 = e1;
      [branch] if (int((uniforms[3].z / (2150822374u | 1))) >= int((reversebits(v)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      e15 ^= ((e19 + v) / ((e5 >= e14 ? u : e7) | 1));
    }
  }
  { uint t = e3; e3 = e1; e1 = t; }
  [branch] if ((e14 % (d | 2)) >= (e9 | 5u)) { e15 += (max(e16, 1530060810u) | (uniforms[1].z < e12 ? b : v)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
