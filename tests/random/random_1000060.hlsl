cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = ((d % (v | 2)) << (3170390058u & 31));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    u += (max(i0, i0) & 1783164062u);
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (array[b & 3] >= i0) {
        array[c & 3] = d;
        [branch] if (int((i1 * b)) < int(d)) { break; }
        { uint t = b; b = d; d = t; }
        array[(b / (v | 1)) & 3] = ((id & 7) < 3 ? (a << (3409264994u & 31)) : id);
      } else {
        d ^= (reversebits(max(c, 2147483648u)));
        c = uniforms[(d >> (id & 31)) & 3].w;
        [branch] if (((i0 ^ (u << (v & 31))) & 1) == 0) { u = uint(min(int(uint(int(uniforms[1].z) >> (i1 & 31))), int(387978515u))); break; }
      }
      d = uint(int((d ^ a)) >> ((b + 0u) & 31));
      [branch] if ((b % (d | 2)) >= (b * c)) { break; }
    } }
  } }
  a ^= (((((a ^ id) & 1) == 0 ? id : id) & 3) != ((v * id) & 3) ? (c * 4294967295u) : (b - id));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int((uniforms[2].z % (i0 | 2))) < int(i0)) {
      [branch] if (int(uniforms[c & 3].w) >= int(i0)) { break; }
      [branch] if (((u / (i0 | 1)) & 3) != ((uniforms[2].z - 4294967295u) & 3)) {
        a += u;
        b = d;
        d ^= u;
        v = u;
      } else {
        d += array[(u / (7u | 1)) & 3];
        a ^= (uint(max(int(a), int(b))) / ((c | 1837409403u) | 1));
      }
      [branch] if (array[c & 3] < (int(id) < int(a) ? c : d)) {
        [branch] if ((min(id, 967266194u) & 3) != ((int(c) >= int(d) ? c : id) & 3)) { continue; }
        c ^= ((id / (c | 1)) - uniforms[d & 3].w);
      } else {
        c = uint(max(int((id / (b | 1))), int((b >= d ? v : a))));
      }
      [branch] if (int(uint(max(int(d), int(d)))) < int((firstbitlow(c)))) { break; }
    }
  } }
  [branch] if ((max(u, u) & 3) != ((firstbitlow(uniforms[0].z)) & 3)) {
    { uint t = d; d = a; a = t; }
    a = uint(max(int((id | 3338097078u)), int(uniforms[b & 3].w)));
    u = (max(v, uniforms[1].z) + (reversebits(uniforms[3].z)));
  } else {
    u = (u % (2586226893u | 2));
    v += (uint(max(int(u), int(u))) | 1894005301u);
    d += (firstbitlow(uint(max(int(b), int(3350909630u)))));
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((-b) & 3) != (c & 3)) {
      [branch] if ((b % (188840938u | 2)) >= (a % (a | 2))) {
        a += c;
      } else {
        array[uniforms[i0 & 3].w & 3] = uint(int(max(b, a)) >> ((c - 7u) & 31));
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (int((d * 641u)) < int((b * 172936172u))) { c ^= (int(uint(max(int(uniforms[2].z), int(c)))) >= int(uint(int(b) >> (d & 31))) ? (id / (2156111727u | 1)) : i0); continue; }
      } }
      [branch] if (((a < c ? d : b) & 3) != (i0 & 3)) {
        [branch] if (((uint(max(int(b), int(2147483648u))) ^ (b & 2147483647u)) & 1) == 0) { continue; }
        a = uint(int((firstbitlow(a))) >> (uint(max(int(id), int(d))) & 31));
      } else {
        [branch] if ((uint(min(int(d), int(id))) & 3) != (uint(min(int(d), int(d))) & 3)) { break; }
      }
    } else {
      d += ((uint(abs(int(c)))) / (((c & 3) != (c & 3) ? u : v) | 1));
      [branch] if ((firstbitlow(uniforms[2].z)) < (u * v)) {
        array[array[d & 3] & 3] = (array[a & 3] - 1032836149u);
        d = (max(c, a) ^ 4294967280u);
        a += (uint(max(int(a), int(1502664109u))) + uniforms[3].z);
        [branch] if (((uint(min(int(u), int(uniforms[1].z))) ^ uint(min(int(v), int(uniforms[1].z)))) & 1) == 0) { break; }
      }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        u += ((uniforms[1].z * 3592437519u) << ((i2 >> (i0 & 31)) & 31));
      } }
    } }
    [branch] if (int((u - 65535u)) >= int(uint(int(u) >> (i0 & 31)))) {
      [forcecase] switch (b & 7) {
      case 0: {
        u ^= uniforms[2].z;
        [branch] if ((((id | id) ^ (a * b)) & 1) == 0) { c ^= ((((a ^ c) & 1) == 0 ? c : c) ^ 65u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 4: {
        c ^= (uint(abs(int((d / (b | 1))))));
        break;
      }
      default: {
        c ^= (firstbithigh(max(b, a)));
        break;
      }
      case 3:
      case 1: {
        [branch] if ((((~b) ^ uint(min(int(c), int(d)))) & 1) == 0) { c = (c < d ? (b + u) : (firstbitlow(b))); break; }
        break;
      }
      }
      v ^= u;
      u = (u + 3817585338u);
      [branch] if (((c % (id | 2)) & 3) != (uint(int(b) >> (a & 31)) & 3)) { c = uint(min(int(max(a, d)), int(16u))); continue; }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if ((~b) >= max(uniforms[3].z, d)) { c += uint(int((b | u)) >> (1129051761u & 31)); continue; }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
