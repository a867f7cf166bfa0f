cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (uint(min(int(u), int(uniforms[3].z))) < v) {
      [branch] if (b >= array[a & 3]) { break; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a = ((v << (d & 31)) * (countbits(id)));
        array[b & 3] = ((b ^ a) / (3204378783u | 1));
      } }
      [branch] if ((i0 << (3071642279u & 31)) >= uniforms[1].z) { c = (int((id >> (d & 31))) < int((d * b)) ? a : c); break; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b = (a & 2921305759u);
        v += uint(max(int((firstbithigh(u))), int(2147483648u)));
        a += id;
        [branch] if (max(u, 462691751u) < (c / (65535u | 1))) { discard; }
      } }
      c ^= uint(max(int((d & 3620675287u)), int((d / (4294967280u | 1)))));
      [branch] if ((c ^ a) < a) { continue; }
    }
    d = min(uint(min(int(id), int(1274790859u))), (id >> (31u & 31)));
    [branch] if ((id & 7) < 1) {
      [branch] if (((int(c) < int(d) ? uniforms[0].z : c) & 3) != ((c - 0u) & 3)) {
        [branch] if ((firstbitlow(i0)) < (b | c)) { { uint t = d; d = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += a;
        v += (uniforms[i0 & 3].w ^ uint(int(v) >> (3985461058u & 31)));
        d = d;
      } else {
        d = (id < (id + 64u) ? uniforms[a & 3].w : (c | 4294967295u));
        array[c & 3] = uint(int(uint(max(int(b), int(b)))) >> ((d * a) & 31));
        [branch] if ((((c << (7u & 31)) ^ min(b, b)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((uniforms[u & 3].w & 3) != ((i1 ^ i0) & 3)) { u += (uint(max(int(uniforms[2].z), int(u))) + (uniforms[2].z % (v | 2))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += i1;
      } }
      d ^= b;
    } else {
      array[(b - b) & 3] = (uint(int(i0) >> (id & 31)) % ((u >> (c & 31)) | 2));
      [branch] if (int((firstbitlow(uniforms[3].z))) < int((uniforms[0].z + uniforms[2].z))) { { uint t = d; d = c; c = t; } continue; }
      b += u;
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [forcecase] switch (max(id, u) & 7) {
      case 1:
      case 5: {
        [branch] if ((((b ^ 2226847132u) ^ min(a, 5u)) & 1) == 0) { break; }
        break;
      }
      case 7: {
        u += uniforms[(v + 3452616403u) & 3].w;
        break;
      }
      case 3: {
        [branch] if (uniforms[a & 3].w < (a - b)) { break; }
        u ^= min((reversebits(uniforms[2].z)), 2147483648u);
        break;
      }
      }
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        v = ((i1 / (u | 1)) / ((u - i2) | 1));
        b += min((id - i0), (u | c));
        c ^= ((reversebits(d)) * 4101498040u);
        v = ((i0 + i0) << ((i2 - i2) & 31));
      } }
      c ^= ((id & 3) != ((a | a) & 3) ? uint(max(int(c), int(3341063029u))) : (c % (1615257175u | 2)));
      [branch] if ((int(i1) < int(i1) ? v : v) < uint(min(int(i0), int(4294967295u)))) {
        a = ((((a ^ id) & 1) == 0 ? a : b) | 551087060u);
        a ^= i0;
        { uint t = c; c = d; d = t; }
        c = ((u / (678531884u | 1)) >> ((id % (d | 2)) & 31));
      }
      [branch] if (c >= (a + uniforms[0].z)) {
        d += ((d * i0) | d);
        v = uint(min(int(u), int(5u)));
        [branch] if ((((d >= c ? i0 : id) ^ (c * 492060592u)) & 1) == 0) { continue; }
        [branch] if ((((i0 & b) ^ (d & b)) & 1) == 0) { continue; }
      } else {
        a ^= b;
      }
    } }
    [branch] if ((u & 3) != ((id << (b & 31)) & 3)) { break; }
  } }
  u += uint(min(int(uint(max(int(u), int(2725971891u)))), int(min(uniforms[3].z, 3727018719u))));
  [branch] if ((u + 1560528789u) < (u | 1500150936u)) {
    v += ((v * 2147483647u) % ((u << (v & 31)) | 2));
  }
  array[uint(int(d) >> (b & 31)) & 3] = min((a << (c & 31)), 1337455642u);
  { uint t = a; a = d; d = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
