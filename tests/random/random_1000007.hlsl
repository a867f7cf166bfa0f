cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (min(a, 2232818444u) & 7) {
  default:
  case 3: {
    b += uint(int(u) >> (4294967280u & 31));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      c = (((id & 7) < 1 ? a : d) >= uint(max(int(a), int(64u))) ? (c * c) : b);
      array[min(id, a) & 3] = id;
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v = (firstbithigh(v));
        [branch] if (((b - 875333275u) & 3) != ((d % (872824322u | 2)) & 3)) { continue; }
      } }
      [branch] if ((i0 + 421897388u) >= min(i0, u)) { break; }
    } }
    break;
  }
  case 6:
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((v >> (v & 31)) < (u & 227009328u)) { array[(int(id) < int(a) ? b : b) & 3] = (i0 >> ((d - 1723459517u) & 31)); continue; }
      [branch] if (int(uniforms[1].z) < int(i0)) { break; }
    } }
    [branch] if (int((c << (3575988617u & 31))) < int(v)) {
      u += (u & v);
      [branch] if (min(id, 2262197392u) >= (a % (1697984830u | 2))) {
        array[(b % (b | 2)) & 3] = a;
        c ^= (uint(max(int(d), int(id))) >> (3343740309u & 31));
        a = (~uniforms[2].z);
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((v / (3156965290u | 1)) < (b * 5u)) { break; }
      } }
      { uint t = c; c = a; a = t; }
    } else {
      d += uint(max(int((b * 3u)), int(d)));
      d += v;
      c = c;
    }
    break;
  }
  }
  { uint t = c; c = b; b = t; }
  a ^= ((u * b) & 64u);
  d = min(min(d, v), 660978045u);
  u = (int((uniforms[2].z << (641u & 31))) >= int(max(v, v)) ? min(u, 1575707895u) : ((u & 3) != (uniforms[1].z & 3) ? uniforms[2].z : u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
