cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    d = max(uint(max(int(id), int(16u))), (b ^ c));
    c ^= uniforms[max(b, id) & 3].w;
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int((reversebits(a))) < int(source[a % 42].x)) {
        a += id;
      } else {
        c = (countbits((a << (id & 31))));
        b ^= ((~d) < source[b % 42].w ? (int(c) < int(d) ? u : id) : uint(int(id) >> (d & 31)));
        d = (min(u, a) & 3835252353u);
        v = uniforms[min(uniforms[2].z, 1022539472u) & 3].w;
      }
    } }
    [branch] if (int(c) < int(v)) { { precise uint t = ((uint(abs(int(d)))) & array[u & 3]); a += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  [branch] if (((((id & 7) < 6 ? d : b) ^ typed[b & 63]) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a = ((-d) - raw.Load((b & 63) * 4));
    } }
    [branch] if ((a & 3) != ((d >> (b & 31)) & 3)) {
      d += d;
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c += b;
        d = array[typed[id & 63] & 3];
        { precise uint t = d; d ^= t; }
        b = uint(int(uint(int(a) >> (a & 31))) >> (2820431148u & 31));
      } }
      [forcecase] switch (uint(min(int(v), int(627842880u))) & 7) {
      default:
      case 0: {
        b += uint(min(int((-c)), int(uint(int(c) >> (a & 31)))));
        array[a & 3] = uint(max(int(id), int(((id & 7) < 5 ? u : b))));
        break;
      }
      case 2: {
        d = (uint(abs(int((firstbithigh(c))))));
        break;
      }
      case 1: {
        d += ((((b ^ c) & 1) == 0 ? c : id) | array[b & 3]);
        break;
      }
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        array[(b * 3092781840u) & 3] = ((d >= a ? a : id) | 2366490604u);
      } }
      [branch] if ((uniforms[0].z * uniforms[3].z) < (uniforms[1].z | uniforms[2].z)) {
        a ^= (c ^ 124927602u);
        a += ((u ^ v) >> ((firstbithigh(c)) & 31));
      }
      [forcecase] switch ((v << (u & 31)) & 7) {
      case 0:
      case 6: {
        [branch] if (int((int(a) < int(id) ? v : u)) >= int(id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b ^= ((uniforms[2].z < a ? a : i0) | uint(min(int(i0), int(id))));
        [branch] if ((b ^ id) < (firstbitlow(a))) { { uint t = d; d = a; a = t; } break; }
        array[(b >> (a & 31)) & 3] = (firstbitlow((b + 4294967280u)));
      } }
      u = max((i0 + i0), 64u);
      [branch] if (int(uint(min(int(id), int(id)))) < int((~d))) {
        a ^= array[(b + d) & 3];
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        array[(id < i1 ? c : c) & 3] = (array[id & 3] - 16777215u);
        v = uint(min(int(max(v, i1)), int((int(i1) >= int(i0) ? i0 : i1))));
      } }
    } }
  } else {
    [branch] if ((min(v, d) & 3) != (raw.Load((c & 63) * 4) & 3)) {
      v += v;
      c += typed[uint(max(int(b), int(4294967295u))) & 63];
    }
    [branch] if (int(c) < int((b ^ 3104858699u))) {
      u += uint(int((uniforms[2].z & u)) >> ((v | 2147483648u) & 31));
      c = ((v << (2u & 31)) + (-d));
      [branch] if (int((u | v)) < int((u & 2791963510u))) {
        v ^= (reversebits(uniforms[u & 3].w));
        [branch] if (((uniforms[0].z / (uniforms[0].z | 1)) & 3) != ((v / (7u | 1)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= (uint(abs(int(uint(int(v) >> (c & 31))))));
        d ^= (id % ((reversebits(c)) | 2));
      }
    } else {
      [branch] if ((((v | 65u) ^ u) & 1) == 0) {
        { uint t = b; b = c; c = t; }
        { uint t = d; d = c; c = t; }
        [branch] if ((((u % (uniforms[2].z | 2)) ^ (uniforms[2].z | uniforms[0].z)) & 1) == 0) { { precise uint t = d; a += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
    v ^= ((uniforms[2].z >> (u & 31)) & (uniforms[0].z * 3549879342u));
    a ^= uint(max(int(uint(int(a) >> (c & 31))), int((b * d))));
  }
  { precise uint t = uint(min(((float(c & 0xFFFF) * 0.25) * float(id) + float(int(a))), (ceil(1e-3)))); a ^= t; }
  array[b & 3] = b;
  d += (v << ((d / (v | 1)) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
