cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(d) < int((c & id))) {
    [branch] if (((u & 3) != (uniforms[3].z & 3) ? v : v) >= max(v, u)) {
      u = (uniforms[3].z % (1796744954u | 2));
    }
    d = (int((b - a)) < int(d) ? array[d & 3] : (b ^ c));
    d = array[c & 3];
    c ^= ((firstbitlow(a)) % (3053449087u | 2));
  } else {
    d += ((b & c) - 16u);
  }
  [forcecase] switch ((u * 2177737293u) & 7) {
  case 6: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      u += source[uint(int(uniforms[3].z) >> (uniforms[2].z & 31)) % 42].w;
      v += v;
      [branch] if (int((a ^ 924754893u)) < int(max(id, b))) {
        [branch] if ((uint(min(int(v), int(2431949735u))) & 3) != ((int(uniforms[1].z) < int(u) ? i0 : i0) & 3)) { a += uint(int((id * 2132437586u)) >> (255u & 31)); continue; }
        { uint t = a; a = d; d = t; }
      }
      array[uint(min(int(b), int(b))) & 3] = d;
    } }
    break;
  }
  case 3: {
    a ^= (countbits((firstbitlow(a))));
    { uint t = d; d = a; a = t; }
    break;
  }
  default:
  case 2: {
    [branch] if (int((uniforms[0].z & uniforms[2].z)) < int((v % (u | 2)))) {
      [branch] if (int(b) >= int(b)) {
        d ^= a;
        b ^= ((uint(abs(int(d)))) + (id % (1u | 2)));
        v ^= (uint(abs(int(uint(min(int(v), int(249082583u)))))));
      } else {
        c ^= uint(int(uint(max(int(b), int(c)))) >> (7270490u & 31));
        v = uint(min(int(u), int((reversebits(u)))));
        [branch] if (int((uint(abs(int(uniforms[2].z))))) >= int((uniforms[2].z * v))) { b ^= d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      c = (b - 1550657730u);
      a += (uniforms[1].z ^ b);
    } else {
      { uint t = b; b = d; d = t; }
    }
    array[(c % (d | 2)) & 3] = id;
    break;
  }
  case 0:
  case 4: {
    a = (min(id, id) & 4294967295u);
    break;
  }
  }
  a = (c & 3357667388u);
  [branch] if ((uint(max(int(c), int(v))) & 3) != (max(b, 2230718738u) & 3)) {
    u ^= u;
    b += (id >= b ? uint(max(int(b), int(d))) : a);
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int(b) < int((d ^ 1561744441u))) { b ^= uint(max(int((-uniforms[3].z)), int(2075058868u))); continue; }
      [branch] if (((id ^ (u & 32u)) & 1) == 0) { d = ((~c) >> (1u & 31)); break; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        array[(c % (4249176270u | 2)) & 3] = max((d & 2147483647u), raw.Load((a & 63) * 4));
        d ^= uint(min(int((i1 % (c | 2))), int((reversebits(i1)))));
        c += ((uniforms[3].z ^ id) | (a ^ id));
        v = i0;
      } }
      array[(id | id) & 3] = uint(max(int(source[d % 42].w), int(2911913484u)));
    } }
  } else {
    array[typed[d & 63] & 3] = array[b & 3];
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((min(id, a) ^ max(a, c)) & 1) == 0) { a = (uniforms[a & 3].w / (typed[c & 63] | 1)); continue; }
    u ^= u;
  } }
  v ^= ((u - 1527610521u) ^ uniforms[0].z);
  [forcecase] switch ((firstbithigh(d)) & 7) {
  case 1:
  case 7: {
    { uint old; InterlockedMax(slots[id], (d | 423669774u), old); d ^= old; }
    b += b;
    break;
  }
  case 3: {
    u = uint(int((v & uniforms[2].z)) >> ((u * v) & 31));
    u += (((reversebits(v)) & 3) != ((u ^ v) & 3) ? uint(int(u) >> (2972753823u & 31)) : uint(min(int(u), int(uniforms[0].z))));
    break;
  }
  case 5: {
    d ^= (uint(max(int(d), int(d))) % (d | 2));
    d = (uint(min(int(id), int(uniforms[0].z))) & (b >> (2u & 31)));
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((int(a) < int(b) ? d : id) < uniforms[c & 3].w) {
        c ^= (firstbithigh((id >= i0 ? a : a)));
        array[(b & u) & 3] = ((a ^ 1465408411u) | (i0 << (3007791027u & 31)));
        c = raw.Load((c & 63) * 4);
        [branch] if (i0 < uint(min(int(b), int(d)))) { b += i0; break; }
      } else {
        u += source[(u | i0) % 42].y;
        c = id;
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b ^= (a / (2147483648u | 1));
        a += uint(max(int((a % (d | 2))), int((a * 3u))));
        c += ((firstbithigh(i1)) % (uint(min(int(d), int(id))) | 2));
      } }
      [forcecase] switch ((-a) & 7) {
      case 1: {
        d = (-min(d, a));
        b += d;
        break;
      }
      default:
      case 7: {
        a = id;
        [branch] if (int(array[id & 3]) >= int((firstbithigh(uniforms[0].z)))) { u += ((u | u) + uniforms[u & 3].w); break; }
        break;
      }
      case 2:
      case 4: {
        d = (source[v % 42].z - max(c, c));
        [branch] if ((uint(min(int(v), int(2205751094u))) & 3) != ((v < v ? u : v) & 3)) { break; }
        break;
      }
      }
      b += (array[b & 3] % (id | 2));
    } }
    a ^= max(c, 2147483648u);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
