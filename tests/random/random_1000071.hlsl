cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = array[((id & 7) < 1 ? a : u) & 3]; c ^= t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 2) {
      [branch] if (int((firstbitlow(a))) < int((c ^ d))) { break; }
    } else {
      b += ((d >> (506417391u & 31)) / (414536119u | 1));
      u ^= (i0 / ((((u ^ u) & 1) == 0 ? uniforms[3].z : u) | 1));
      [branch] if (((uint(max(int(b), int(d))) ^ (d & 1259230940u)) & 1) == 0) { break; }
      { uint t = b; b = a; a = t; }
    }
  } }
  [branch] if ((((int(id) >= int(c) ? c : a) ^ uint(int(a) >> (a & 31))) & 1) == 0) {
    u += uniforms[1].z;
    [branch] if ((d & b) >= (id * d)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int((b + 596882488u)) < int(max(c, 2240428576u))) { b ^= uint(min(int((a << (3192213157u & 31))), int(min(a, b)))); break; }
      } }
    }
  } else {
    { precise uint t = c; d += t; }
    u += min(u, 2416828963u);
    b ^= (-c);
    v = (firstbitlow(min(uniforms[3].z, 3137878207u)));
  }
  [branch] if ((id / (1u | 1)) < (a & 5u)) {
    b += uint(min(int(c), int(d)));
    c += uint(max(int(uniforms[0].z), int((c + 1222013510u))));
  }
  [branch] if (((max(u, u) ^ uint(min(int(uniforms[1].z), int(u)))) & 1) == 0) {
    [branch] if (int(id) < int((id - d))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    c ^= d;
    c += ((a | v) << ((id - 31u) & 31));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { precise uint t = uint(min(int((c << (a & 31))), int(4294967280u))); a ^= t; }
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((a % (3555501103u | 2))) < int(((a & 3) != (id & 3) ? uniforms[2].z : uniforms[0].z))) {
        { precise uint t = (a % (c | 2)); b += t; }
        { precise uint t = (((reversebits(c)) & 3) != ((id % (d | 2)) & 3) ? b : uint(max(int(id), int(b)))); a = t; }
        u ^= (uniforms[i0 & 3].w << (i0 & 31));
      } else {
        b = a;
        c += uint(max(int((a - b)), int(2501901972u)));
        b ^= (array[d & 3] % ((((id ^ v) & 1) == 0 ? c : u) | 2));
        { uint t = d; d = b; b = t; }
      }
      { uint t = b; b = a; a = t; }
      [branch] if (int(uniforms[1].z) < int(min(u, i0))) {
        d ^= (uint(abs(int((u + 2217404911u)))));
        { uint old; InterlockedAnd(slots[id], c, old); a ^= old; }
        [branch] if (int(i0) >= int((b >> (d & 31)))) { discard; }
        [branch] if ((id & 3) != ((a | 3229125448u) & 3)) { continue; }
      } else {
        { precise uint t = (~(d % (d | 2))); d ^= t; }
        { precise uint t = (reversebits((c & b))); c = t; }
      }
    } }
    [branch] if (uint(int(u) >> (33714335u & 31)) >= (a & a)) { a += d; discard; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
