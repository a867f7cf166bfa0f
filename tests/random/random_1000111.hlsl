cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((b / (id | 1)) < (a - id)) {
    [branch] if ((v % (313609423u | 2)) >= (a & 4191851136u)) {
      [branch] if (int(uint(int(u) >> (0u & 31))) < int((u - v))) {
        u ^= ((u - uniforms[1].z) ^ min(uniforms[0].z, 65535u));
      } else {
        a = (uint(abs(int((a * c)))));
        array[max(uniforms[3].z, 2147483648u) & 3] = c;
        d = (int(array[uniforms[0].z & 3]) < int((c & 4294967280u)) ? v : (id / (1357444450u | 1)));
      }
      [branch] if ((d % (v | 2)) < (id + d)) {
        array[(a % (2147483648u | 2)) & 3] = (((id & 3) != (id & 3) ? a : id) % (array[id & 3] | 2));
        u ^= uint(min(int((u ^ 2541038710u)), int(16777215u)));
      }
      a += ((b | 5u) << (a & 31));
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { uint t = d; d = c; c = t; }
      [branch] if ((id & 7) < 4) {
        c = (firstbithigh(array[b & 3]));
      } else {
        { uint t = c; c = b; b = t; }
        d += c;
      }
    } }
    [branch] if (int(d) < int(uint(min(int(b), int(d))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    v = ((((u ^ 65u) ^ v) & 1) == 0 ? u : (u >> (179257283u & 31)));
    c = (countbits(max(b, id)));
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (uint(min(int(id), int(c))) >= ((id & 7) < 5 ? b : a)) { continue; }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      u = uint(int((uniforms[2].z - 3685159787u)) >> (0u & 31));
    } }
    d = (-d);
    [branch] if (((c * 354655926u) & 3) != ((i0 < a ? uniforms[0].z : u) & 3)) { break; }
  } }
  [branch] if (((a * 2052235492u) & 3) != ((uint(abs(int(c)))) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((uint(max(int(b), int(3784297250u))) & 3) != (c & 3)) { { uint t = b; b = a; a = t; } break; }
      [branch] if (((c >= b ? u : a) & 3) != (a & 3)) {
        { uint t = a; a = d; d = t; }
        u += (int((v / (i0 | 1))) < int(uint(int(i0) >> (v & 31))) ? uniforms[3].z : (v - 1842670596u));
        array[((id & 3) != (b & 3) ? c : b) & 3] = ((c % (1u | 2)) << (65535u & 31));
        a += array[min(c, b) & 3];
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((b % (d | 2))) < int((d / (b | 1)))) {
        [branch] if ((((b | 1051732103u) ^ uint(min(int(i0), int(c)))) & 1) == 0) { discard; }
        d = max(uint(int(a) >> (2022552312u & 31)), id);
        b = uint(int((a & 502639142u)) >> (array[c & 3] & 31));
      }
      [branch] if (((b ^ c) & 1) == 0) {
        { uint t = c; c = a; a = t; }
        b = (int(uint(min(int(i0), int(d)))) < int(c) ? min(b, c) : id);
      } else {
        a = (max(d, 16u) | (-id));
        [branch] if (max(u, v) < uniforms[2].z) { continue; }
      }
    } }
    v += ((u & 3) != (uint(min(int(v), int(uniforms[2].z))) & 3) ? (uniforms[0].z % (u | 2)) : v);
  } else {
    b = (min(id, v) >> (a & 31));
  }
  [branch] if (((int(v) < int(uniforms[0].z) ? u : u) & 3) != (min(v, 1777585903u) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c += (min(a, 1538808924u) ^ (id * u));
      [branch] if (((uniforms[1].z ^ (i0 ^ u)) & 1) == 0) {
        v += (~uniforms[v & 3].w);
      }
      [branch] if (((c ^ c) & 1) == 0) { continue; }
    } }
    [branch] if (int(uint(int(u) >> (4113528721u & 31))) >= int((firstbithigh(u)))) {
      [branch] if (int(b) >= int(min(a, c))) {
        b += (a / ((uniforms[1].z * 2886638454u) | 1));
        c += ((c % (750289931u | 2)) - (reversebits(b)));
      }
      d = a;
    }
    c ^= ((((d ^ d) & 1) == 0 ? b : d) << (array[id & 3] & 31));
  } else {
    [branch] if (int(c) >= int((countbits(c)))) { v += uniforms[1].z; discard; }
    a = (b < u ? id : (v << (v & 31)));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
