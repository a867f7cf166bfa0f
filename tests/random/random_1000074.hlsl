cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = uint(min(int(uniforms[v & 3].w), int((uint(abs(int(uniforms[3].z))))))); b ^= t; }
  { precise uint t = (~(b / (v | 1))); b += t; }
  b += ((id % (a | 2)) ^ 3785533635u);
  [branch] if (int((~v)) < int(min(a, b))) {
    c += (firstbitlow((c + 16u)));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (array[a & 3] >= max(d, 32u)) { break; }
      d = ((d + d) % (b | 2));
      [branch] if (int(max(uniforms[3].z, 1513807793u)) < int((u - u))) { break; }
    } }
  }
  [forcecase] switch ((countbits(u)) & 7) {
  case 6: {
    [branch] if ((u * v) >= (u / (u | 1))) {
      c ^= (d ^ 2780124690u);
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b = ((d & 1020023779u) << ((id << (a & 31)) & 31));
        [branch] if ((int(i0) < int(id) ? c : b) >= (i0 & 1485808189u)) { u ^= min((((v ^ i0) & 1) == 0 ? v : i0), uint(min(int(uniforms[1].z), int(2u)))); break; }
        { precise uint t = ((a + a) & (a * b)); d ^= t; }
        d = uniforms[max(a, 2223617591u) & 3].w;
      } }
      d += d;
    }
    b += v;
    break;
  }
  case 1: {
    d += ((a - c) << ((uniforms[3].z | id) & 31));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      d ^= ((d | a) >> ((c * 1953524632u) & 31));
    } }
    break;
  }
  default: {
    [branch] if (a < d) {
      [branch] if (int((c | b)) >= int((id + id))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (d >= (-id)) {
        d = uint(max(int(max(u, c)), int(uint(max(int(b), int(d))))));
        d += uint(int(uint(max(int(uniforms[0].z), int(a)))) >> (750282218u & 31));
        a ^= (uniforms[id & 3].w & 3812955470u);
      } else {
        c = d;
        u ^= ((v | 2u) - 2099888219u);
      }
    } else {
      b += ((~a) ^ (firstbithigh(b)));
      [branch] if ((id >= d ? uniforms[1].z : id) < (firstbitlow(d))) {
        { precise uint t = a; a = t; }
        a += (uint(max(int(uniforms[1].z), int(a))) >= (c >> (a & 31)) ? a : (b / (3u | 1)));
        b ^= a;
      } else {
        { precise uint t = uint(min(int((b % (1726812678u | 2))), int((c << (b & 31))))); c = t; }
        { precise uint t = (c < b ? a : (u & 2147483647u)); d += t; }
        c = (a & 32u);
        d = (a | 1820744585u);
      }
    }
    [branch] if (int(max(d, 506288312u)) >= int(b)) {
      b = ((d | v) ^ uint(max(int(id), int(1766481537u))));
      array[c & 3] = (array[c & 3] % (max(b, 3366276304u) | 2));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((c * 2538625376u) < uint(int(a) >> (d & 31))) { continue; }
        { precise uint t = uint(int(uint(max(int(uniforms[1].z), int(2912048025u)))) >> (2190741820u & 31)); b = t; }
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (int(uint(int(c) >> (1599136174u & 31))) < int((-b))) { { uint t = d; d = b; b = t; } continue; }
      } }
    } else {
      [branch] if (int(uint(max(int(uniforms[1].z), int(uniforms[0].z)))) >= int((u ^ 720778009u))) {
        d ^= uint(int(array[c & 3]) >> (3871387507u & 31));
      } else {
        a = (c << ((a >> (16u & 31)) & 31));
      }
      c += uint(max(int(uint(min(int(b), int(a)))), int(uniforms[c & 3].w)));
      [branch] if (((-uniforms[1].z) & 3) != ((uniforms[2].z / (2229797321u | 1)) & 3)) {
        u += u;
        b += uint(int(uint(max(int(b), int(id)))) >> (807887411u & 31));
        { precise uint t = (asuint(clamp(3.25, -1e30, 1e30)) ^ (int(d) < int(d) ? id : a)); a ^= t; }
      }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(uint(min(int(d), int(a)))) >= int(uint(int(c) >> (0u & 31)))) { array[a & 3] = ((int(b) >= int(c) ? b : d) << (array[a & 3] & 31)); continue; }
    u ^= uniforms[0].z;
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      c = uint(int((uint(abs(int(id))))) >> ((b - 27111951u) & 31));
    } }
  } }
  { uint t = a; a = d; d = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
