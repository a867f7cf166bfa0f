cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((max(b, 255u) & 3) != (b & 3)) {
    { uint t = c; c = a; a = t; }
    { precise uint t = ((id * id) >> (2051188579u & 31)); a += t; }
  } else {
    { uint t = d; d = c; c = t; }
    v = uint(int((uniforms[3].z + u)) >> (raw.Load((uniforms[0].z & 63) * 4) & 31));
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (uint(int(b) >> (i0 & 31)) >= (a << (id & 31))) { break; }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        [branch] if (int(uniforms[1].z) >= int((uniforms[1].z >> (uniforms[3].z & 31)))) { break; }
        { precise uint t = d; a += t; }
        c ^= array[b & 3];
      } }
      [forcecase] switch (id & 7) {
      case 5:
      case 2: {
        { precise uint t = (u & a); d += t; }
        break;
      }
      case 0:
      default: {
        d += (reversebits((u % (c | 2))));
        { precise uint t = max((d << (a & 31)), (-a)); b = t; }
        break;
      }
      }
    } }
    [branch] if (int((u / (u | 1))) < int((uniforms[0].z % (v | 2)))) {
      b = (c << ((reversebits(c)) & 31));
      { precise uint t = (~(a - c)); b += t; }
      a = uniforms[(c * c) & 3].w;
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { precise uint t = (reversebits((int(a) < int(v) ? c : d))); c ^= t; }
        array[(a & i0) & 3] = id;
        d = min(v, uint(max(int(a), int(a))));
      } }
    }
    a ^= (reversebits(a));
    { precise uint t = id; c ^= t; }
  } }
  [branch] if (int(c) < int((-c))) {
    b += (array[id & 3] << (array[c & 3] & 31));
    a += b;
    array[(d | id) & 3] = uint(int((u - 3132162987u)) >> (928189967u & 31));
  }
  [branch] if ((c | a) >= uint(max(int(uniforms[2].z), int(a)))) {
    b = c;
    b ^= source[uniforms[0].z % 42].z;
    { uint t = c; c = d; d = t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((uint(min(int(uniforms[1].z), int(uniforms[2].z))) & 3) != (min(a, d) & 3)) {
        d = ((v >> (a & 31)) - (b & 7u));
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { precise uint t = array[uint(max(int(d), int(c))) & 3]; c += t; }
      } }
      [branch] if (int((uniforms[1].z - uniforms[1].z)) < int(uint(max(int(uniforms[3].z), int(i0))))) { { precise uint t = (~(reversebits(d))); c += t; } continue; }
      [branch] if ((source[a % 42].z & 3) != (((id & 7) < 3 ? a : id) & 3)) { array[(b >= b ? i0 : b) & 3] = (uint(abs(int((firstbitlow(i0)))))); break; }
    } }
  }
  array[uniforms[b & 3].w & 3] = (b / (64u | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
