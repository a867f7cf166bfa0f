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
  array[array[e10 & 3] & 3] = ((e4 % (0u | 2)) | 0u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int(uint(max(int(i1), int(2147483647u)))) >= int(uniforms[0].z)) {
        e4 = (max(e7, e1) | b);
        [branch] if (max(uniforms[2].z, v) >= uint(max(int(u), int(3777183000u)))) { continue; }
        e2 ^= uint(int(d) >> ((e11 ^ e12) & 31));
        e16 += uint(max(int((reversebits(u))), int(2932585942u)));
      } else {
        u = ((((v % (i0 | 2)) ^ (i0 * u)) & 1) == 0 ? (~i0) : i0);
        e8 = ((firstbitlow(e16)) >> ((e8 & e12) & 31));
        [branch] if (int(uint(int(e3) >> (c & 31))) < int(e0)) { break; }
        e18 = (uniforms[c & 3].w | max(e14, d));
      }
    } }
    v = (int(uint(int(i0) >> (v & 31))) < int((i0 << (i0 & 31))) ? (v ^ 1051723925u) : u);
  } }
  e3 ^= ((int(e8) < int(uniforms[2].z) ? e6 : e14) >= uint(max(int(uniforms[2].z), int(u))) ? u : (e8 - 32u));
  [branch] if (int(uint(int(uniforms[0].z) >> (269062723u & 31))) >= int(uint(min(int(u), int(2669214601u))))) { v += uniforms[1].z; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  e18 = e14;
  e12 = min(((id & 7) < 3 ? e15 : e16), 4294967280u);
  e1 = (min(e17, e12) | 522934286u);
  u = ((u | 1158171965u) < v ? (uniforms[3].z - uniforms[1].z) : (uint(abs(int(u)))));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((id & 7) < 1) { e14 += uniforms[3].z; break; }
    [branch] if (int((d / (0u | 1))) >= int(e17)) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((uint(max(int(i1), int(v))) & 3) != ((u >> (u & 31)) & 3)) { u = ((int(uniforms[3].z) >= int(v) ? v : uniforms[3].z) ^ 2493268205u); continue; }
        e11 += uniforms[min(b, b) & 3].w;
        e12 ^= (a >> (e13 & 31));
        u = (((uint(abs(int(v)))) & 3) != (uint(int(i0) >> (i0 & 31)) & 3) ? (v & 3703237176u) : (reversebits(uniforms[0].z)));
      } }
      [branch] if (int((v + uniforms[0].z)) >= int(uint(min(int(u), int(uniforms[2].z))))) {
        e5 = uniforms[(e6 & 1732947390u) & 3].w;
        e16 ^= b;
        u ^= i0;
      } else {
        [branch] if ((~e17) < (e2 * u)) { v = (int(uint(max(int(uniforms[1].z), int(1718915873u)))) >= int((uniforms[3].z << (1u & 31))) ? (v << (u & 31)) : v); break; }
        array[(uint(abs(int(e8)))) & 3] = uint(max(int(e3), int(1442099472u)));
        [branch] if (int((uint(abs(int(u))))) >= int(e0)) { break; }
      }
    }
    e17 = ((id & 7) < 6 ? (u - 2350641975u) : (i0 / (2560622971u | 1)));
  } }
  e8 ^= (countbits(e1));
  [forcecase] switch ((e10 | 3294650333u) & 7) {
  case 3: {
    [branch] if ((reversebits(e5)) >= (e14 << (e8 & 31))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = a; a = e17; e17 = t; }
        [branch] if ((((uniforms[2].z & 1310070033u) ^ uint(int(i0) >> (uniforms[1].z & 31))) & 1) == 0) { v = ((uint(abs(int(uniforms[3].z)))) ^ 495976492u); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((v / (2119346964u | 1)) >= (uniforms[2].z ^ 3998749355u)) { a ^= min(e5, uint(min(int(e8), int(65u)))); break; }
    } }
    break;
  }
  case 6:
  default: {
    v ^= min((v >> (uniforms[0].z & 31)), 2318627742u);
    e4 ^= (uint(max(int(v), int(e3))) ^ 2489079613u);
    break;
  }
  case 2:
  case 0:
  case 7: {
    d += d;
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((i1 | 2568079366u) >= (i1 >= u ? uniforms[0].z : u)) { e3 = (~(id >> (4112714218u & 31))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      e14 += uint(int(array[e9 & 3]) >> (e19 & 31));
      e19 ^= (firstbithigh(e9));
    } }
    [branch] if ((uniforms[3].z + 641u) < (uniforms[2].z % (1509407055u | 2))) { break; }
  } }
  e9 ^= ((id - e18) % (16777215u | 2));
  v += uniforms[1].z;
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
