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
  v += (firstbitlow((reversebits(v))));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { uint t = e19; e19 = e11; e11 = t; }
  } }
  [branch] if (int(uint(max(int(e2), int(e3)))) >= int((id << (u & 31)))) {
    { precise uint t = e3; e12 += t; }
  } else {
    e7 ^= e14;
    [branch] if ((id & 7) < 2) { e9 = array[c & 3]; discard; }
  }
  v = (int((u ^ v)) < int(uint(int(v) >> (2u & 31))) ? (v * 65535u) : uniforms[u & 3].w);
  { precise uint t = d; e9 ^= t; }
  e10 ^= max(uint(max(int(e18), int(e8))), (u >> (3849199522u & 31)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((((u ^ u) & 1) == 0 ? uniforms[2].z : i0) < uint(min(int(uniforms[1].z), int(i0)))) {
      [branch] if (min(v, u) >= (countbits(v))) { v ^= uint(min(int((v - v)), int(uint(max(int(v), int(u)))))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    [branch] if ((i0 + v) < (((u ^ i0) & 1) == 0 ? u : uniforms[3].z)) {
      [branch] if (int((e12 / (b | 1))) < int((i0 / (b | 1)))) {
        [branch] if (int((u << (e12 & 31))) < int(uint(int(e13) >> (e10 & 31)))) { break; }
        [branch] if ((e16 & 641u) >= uniforms[e11 & 3].w) { e5 += ((id & 7) < 5 ? e18 : uniforms[3].z); continue; }
      } else {
        [branch] if (int(max(e4, c)) < int((i0 >> (2225761872u & 31)))) { { precise uint t = (e1 | 2748810185u); e18 = t; } continue; }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (int(d) < int(id)) { b += (uint(abs(int(min(e9, 2147483648u))))); break; }
        { precise uint t = e6; e11 ^= t; }
        [branch] if (int(uniforms[i0 & 3].w) >= int(((uniforms[1].z & 3) != (uniforms[1].z & 3) ? i1 : uniforms[2].z))) { break; }
      } }
      e17 += uniforms[(e11 >= e8 ? u : e7) & 3].w;
      [branch] if (int(uniforms[i0 & 3].w) >= int((uniforms[3].z / (2403005927u | 1)))) {
        [branch] if ((uint(max(int(i0), int(i0))) & 3) != (v & 3)) { { precise uint t = (firstbithigh(u)); e6 ^= t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e16 = uint(max(int((int(e2) >= int(e17) ? e17 : e5)), int(min(e9, v))));
      } else {
        array[(countbits(e3)) & 3] = e5;
        e7 += uniforms[(e7 * e0) & 3].w;
        [branch] if (int((i0 / (uniforms[1].z | 1))) < int((v << (4294967280u & 31)))) { discard; }
        { precise uint t = ((a ^ e16) << (3176461353u & 31)); e18 = t; }
      }
    }
  } }
  a += (-(countbits(e2)));
  array[(e8 ^ 16777215u) & 3] = uniforms[uniforms[e3 & 3].w & 3].w;
  u += ((v >> (u & 31)) & 3542061371u);
  array[(e0 + a) & 3] = (~(b << (1990659192u & 31)));
  e5 = uint(int(array[c & 3]) >> (e12 & 31));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
