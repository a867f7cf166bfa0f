cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[c & 3] = uint(max(int(max(d, 1419479273u)), int(0u)));
  [forcecase] switch (max(uniforms[2].z, v) & 7) {
  case 0: {
    a += b;
    d = (uint(min(int(a), int(uniforms[2].z))) << (c & 31));
    break;
  }
  case 7: {
    v ^= ((v % (u | 2)) >> (938151641u & 31));
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      v += uniforms[(v < v ? uniforms[2].z : v) & 3].w;
      a += min((id >> (31u & 31)), (d ^ d));
    } }
    break;
  }
  case 2:
  case 4: {
    c = (-array[u & 3]);
    [branch] if ((((d ^ d) ^ ((id & 7) < 5 ? d : c)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (u >= (firstbitlow(uniforms[1].z))) { u = ((uniforms[0].z * v) * (u ^ v)); break; }
        [branch] if (int(uint(int(v) >> (65u & 31))) < int((firstbithigh(u)))) { break; }
      } }
      c = id;
    }
    break;
  }
  }
  [branch] if (((-a) & 3) != (id & 3)) {
    c += (firstbithigh(source[uniforms[0].z % 42].x));
    d += (id >> (uniforms[a & 3].w & 31));
    b = uniforms[id & 3].w;
  } else {
    [branch] if (((max(uniforms[2].z, 2634643075u) ^ a) & 1) == 0) { a += (array[b & 3] ^ uint(min(int(id), int(4294967295u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(array[d & 3]) >= int(id)) {
      [branch] if ((u & 3) != (uint(max(int(d), int(2147483648u))) & 3)) {
        u = typed[(u + u) & 63];
        u ^= (uniforms[v & 3].w + u);
        array[(d >> (16777215u & 31)) & 3] = (uint(int(u) >> (uniforms[2].z & 31)) ^ 825925993u);
      }
      { uint t = c; c = d; d = t; }
      [branch] if ((id & 7) < 5) {
        v = (firstbithigh((uint(abs(int(u))))));
        [branch] if (((uint(min(int(u), int(v))) ^ (-u)) & 1) == 0) { d ^= (max(id, d) | 1u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = ((v & d) % ((id | uniforms[0].z) | 2));
      } else {
        c += uniforms[3].z;
        a += (firstbithigh(max(c, d)));
        a = ((c - b) - 16777215u);
        d += (uint(min(int(b), int(64u))) + uint(max(int(d), int(d))));
      }
      b ^= (firstbithigh(c));
    } else {
      c += uint(int((int(id) < int(b) ? d : uniforms[3].z)) >> ((c ^ c) & 31));
      u = (int((uniforms[2].z | uniforms[0].z)) >= int((v + 16777215u)) ? v : max(u, v));
      v ^= ((v / (uniforms[0].z | 1)) >> (2u & 31));
    }
    v = (~(uniforms[0].z << (1499242919u & 31)));
    v = (uint(max(int(v), int(65535u))) >> ((u % (1443972238u | 2)) & 31));
  }
  [branch] if ((id & 7) < 6) {
    [branch] if (uniforms[v & 3].w >= uniforms[3].z) {
      [branch] if ((((uint(abs(int(u)))) ^ (u >> (v & 31))) & 1) == 0) { { uint t = a; a = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch ((u | v) & 7) {
      case 1: {
        u += (reversebits(u));
        c = ((c | d) - (-id));
        break;
      }
      case 6: {
        a = b;
        { uint t = a; a = c; c = t; }
        break;
      }
      }
      u += (~uint(max(int(uniforms[3].z), int(u))));
      [forcecase] switch ((u - uniforms[0].z) & 7) {
      default:
      case 7:
      case 0:
      case 5: {
        [branch] if (u < (v * v)) { b ^= (min(d, 4002297530u) * 3212844143u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        a = uniforms[d & 3].w;
        a ^= b;
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        v += uint(int((countbits(u))) >> ((firstbithigh(u)) & 31));
        [branch] if ((c / (4294967295u | 1)) >= uniforms[id & 3].w) { break; }
        [branch] if ((uint(abs(int(u)))) < uint(max(int(v), int(v)))) { break; }
        [branch] if (int((d >> (d & 31))) < int(i0)) { continue; }
      } }
    }
    c = (uint(abs(int((c >> (b & 31))))));
    c = uint(max(int(array[c & 3]), int(source[a % 42].w)));
  } else {
    a = uint(int((uniforms[3].z - uniforms[0].z)) >> (1151727176u & 31));
    d += (((raw.Load((a & 63) * 4) ^ (a & id)) & 1) == 0 ? (countbits(c)) : id);
    { uint t = a; a = c; c = t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
