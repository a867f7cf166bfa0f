cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[id & 3] = ((b + d) + (b & 1383902257u));
  u += ((firstbitlow(u)) / (2147483648u | 1));
  u = uniforms[uniforms[2].z & 3].w;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    d = c;
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        [branch] if ((i0 / (i0 | 1)) >= (firstbitlow(i2))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = ((b << (369114125u & 31)) | 2944278556u);
        array[((id & 7) < 6 ? i2 : d) & 3] = uint(int(id) >> ((c & 2963815706u) & 31));
        [branch] if (int((d + c)) < int((d - 32u))) { array[(c * i2) & 3] = uniforms[1].z; break; }
      } }
      d ^= (uint(min(int(d), int(2202520618u))) | d);
      a += uint(max(int(b), int((~id))));
      { precise uint t = (reversebits(uint(min(int(c), int(id))))); b ^= t; }
    } }
    { uint old; InterlockedCompareExchange(slots[id], (id % (v | 2)), (d < a ? a : b), old); d ^= old; }
    [branch] if ((uniforms[0].z | 16u) >= (v >> (v & 31))) {
      { precise uint t = uint(int((v >> (c & 31))) >> ((i0 << (a & 31)) & 31)); a = t; }
      [branch] if (int(v) >= int((i0 ^ 3066208801u))) {
        [branch] if (((array[d & 3] ^ id) & 1) == 0) { a += c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= (~c);
        c = b;
      } else {
        d ^= c;
        a ^= v;
        { uint t = a; a = c; c = t; }
        [branch] if ((uint(int(a) >> (2147483647u & 31)) & 3) != (uint(min(int(a), int(i0))) & 3)) { continue; }
      }
      [branch] if (int((d ^ a)) >= int((b >= d ? a : id))) { break; }
    } else {
      c = array[(d - d) & 3];
      [branch] if ((id & 7) < 6) { break; }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((id & 7) < 1) { c ^= (array[a & 3] + (uint(abs(int(d))))); break; }
    } }
    [branch] if ((d + id) < c) {
      d += uint(max(int(d), int(2147483648u)));
      { uint t = b; b = a; a = t; }
      [branch] if (((d + c) & 3) != ((u % (id | 2)) & 3)) {
        a = v;
        { precise uint t = array[b & 3]; c += t; }
        { precise uint t = (((b & 3) != (i0 & 3) ? d : id) & 851074906u); d += t; }
      } else {
        d ^= b;
        [branch] if ((u / (v | 1)) >= uint(int(uniforms[1].z) >> (2131394761u & 31))) { break; }
        { precise uint t = min(array[b & 3], 408648411u); a = t; }
      }
    } else {
      { uint t = b; b = c; c = t; }
      { precise uint t = uint(max(int((a >> (a & 31))), int(3560593504u))); b = t; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
