cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((int(d) < int(b) ? d : id) < (firstbitlow(b))) { a = ((countbits(b)) & 1778470168u); break; }
    array[(int(i0) < int(c) ? c : b) & 3] = (-(c ^ a));
    array[uint(max(int(d), int(id))) & 3] = ((d << (3325750188u & 31)) | 933787249u);
    [branch] if ((id & 7) < 1) { a ^= (source[a % 42].x >= id ? (d + b) : b); continue; }
  } }
  [forcecase] switch ((id - uniforms[3].z) & 7) {
  default: {
    [branch] if (uint(min(int(uniforms[0].z), int(936281942u))) < min(v, v)) {
      b += ((id / (d | 1)) / (2570894832u | 1));
      b ^= a;
      b += (countbits(min(c, c)));
      array[(c % (u | 2)) & 3] = c;
    } else {
      v = ((((uniforms[3].z ^ u) & 1) == 0 ? v : v) << (641u & 31));
      u += uint(int(uint(max(int(v), int(4231776972u)))) >> ((uniforms[2].z << (uniforms[3].z & 31)) & 31));
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (int(uint(max(int(c), int(362401301u)))) >= int((d >> (v & 31)))) { a = id; continue; }
        u = uniforms[2].z;
        u += typed[uniforms[0].z & 63];
        u = (uint(int(v) >> (641u & 31)) / (2313088798u | 1));
      } }
    }
    break;
  }
  case 6: {
    v = uniforms[(u < u ? u : u) & 3].w;
    [branch] if ((min(uniforms[3].z, u) & 3) != (min(u, v) & 3)) {
      d ^= ((reversebits(id)) % (b | 2));
      d = (max(uniforms[3].z, b) | 65535u);
      d += (array[c & 3] - (id << (608798815u & 31)));
      array[array[a & 3] & 3] = (~(c * v));
    } else {
      [branch] if (int((u - a)) < int((a + 2147483647u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  case 1: {
    u = max((u >> (uniforms[2].z & 31)), (uint(abs(int(uniforms[0].z)))));
    break;
  }
  case 3: {
    { uint old; InterlockedAnd(slots[id], (id | b), old); c ^= old; }
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        c ^= (firstbithigh(max(b, b)));
      } }
    } }
    [branch] if (c >= (u ^ id)) {
      c = uint(int(max(u, id)) >> (max(uniforms[2].z, id) & 31));
      array[(uniforms[3].z & 1589692528u) & 3] = uint(int((uint(abs(int(b))))) >> (5u & 31));
      { uint t = c; c = b; b = t; }
    }
    break;
  }
  case 4: {
    array[(d ^ 585144107u) & 3] = ((firstbithigh(id)) & (id / (1727578782u | 1)));
    array[array[id & 3] & 3] = ((a / (d | 1)) * c);
    break;
  }
  }
  array[uint(min(int(c), int(7u))) & 3] = uint(min(int((u >> (4204870613u & 31))), int(2147483647u)));
  { uint t = d; d = c; c = t; }
  [branch] if ((id & 7) < 2) {
    b = a;
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
