cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 5) { b ^= (countbits(uint(min(int(a), int(2591996154u))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u = (reversebits((~u)));
  [branch] if (((b | b) & 3) != (((id & 7) < 1 ? a : d) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a ^= ((int(c) < int(b) ? v : a) / (281532366u | 1));
  { uint t = d; d = a; a = t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b += c;
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (((b - 875333275u) & 3) != ((d % (872824322u | 2)) & 3)) { continue; }
      [branch] if ((i0 + 421897388u) >= min(uniforms[1].z, v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    [branch] if (int(max(u, uniforms[0].z)) < int((u * 2995482933u))) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((((b ^ d) & 1) == 0 ? c : uniforms[1].z) >= (b ^ 2849953533u)) { array[id & 3] = ((d % (a | 2)) >> (1921870764u & 31)); break; }
        [branch] if ((u >= i1 ? v : v) < (u >= i0 ? uniforms[2].z : uniforms[1].z)) { continue; }
      } }
      [branch] if (uint(max(int(a), int(1697984830u))) < (reversebits(id))) {
        [branch] if (((d ^ 3019219004u) & 3) != ((id - b) & 3)) { d = a; discard; }
        b = (array[b & 3] * 4087795526u);
        array[c & 3] = ((id & 7) < 5 ? (a + d) : a);
        b = max(b, c);
      }
    } else {
      [branch] if ((((b * uniforms[0].z) ^ (b - 4294967280u)) & 1) == 0) { break; }
      v += (uint(abs(int((i0 ^ u)))));
      [branch] if ((v + 255u) >= (i0 + u)) {
        u += ((u << (v & 31)) - (reversebits(i0)));
        array[max(a, c) & 3] = min(i0, 3049013992u);
      }
    }
  } }
  u ^= min((u | 65u), uint(int(v) >> (uniforms[3].z & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
