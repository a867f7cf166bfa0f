cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  uint e0 = source[(id + 1) % 42].x * 3u;
  uint e1 = source[(id + 2) % 42].y * 5u;
  uint e2 = source[(id + 3) % 42].z * 7u;
  uint e3 = source[(id + 4) % 42].w * 9u;
  uint e4 = source[(id + 5) % 42].x * 11u;
  uint e5 = source[(id + 6) % 42].y * 13u;
  uint e6 = source[(id + 7) % 42].z * 15u;
  uint e7 = source[(id + 8) % 42].w * 17u;
  uint e8 = source[(id + 9) % 42].x * 19u;
  uint e9 = source[(id + 10) % 42].y * 21u;
  uint e10 = source[(id + 11) % 42].z * 23u;
  uint e11 = source[(id + 12) % 42].w * 25u;
  uint e12 = source[(id + 13) % 42].x * 27u;
  uint e13 = source[(id + 14) % 42].y * 29u;
  uint e14 = source[(id + 15) % 42].z * 31u;
  uint e15 = source[(id + 16) % 42].w * 33u;
  uint e16 = source[(id + 17) % 42].x * 35u;
  uint e17 = source[(id + 18) % 42].y * 37u;
  uint e18 = source[(id + 19) % 42].z * 39u;
  uint e19 = source[(id + 20) % 42].w * 41u;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        e10 += e19;
      } }
      [branch] if (uint(int(c) >> (e16 & 31)) >= (v + e3)) {
        [branch] if (int((i1 & 3380715813u)) < int(max(u, 497721497u))) { u += raw.Load((v & 63) * 4); break; }
      }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        v += ((i0 + uniforms[3].z) >> (897888857u & 31));
        { uint t = e3; e3 = e5; e5 = t; }
        [branch] if (int(min(e1, 2053313751u)) < int((u < e16 ? e4 : i2))) { break; }
      } }
    } }
  } }
  [branch] if (((int(e8) < int(e11) ? e5 : e18) & 3) != ((uniforms[3].z >> (e9 & 31)) & 3)) { v = ((uniforms[1].z + 270673825u) / (v | 1)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int(min(u, 65535u)) < int(v)) {
    [branch] if (int((firstbithigh(e8))) >= int(max(e14, e14))) { e9 ^= ((c - e12) * (uniforms[0].z * 3226905779u)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    e17 = (array[e16 & 3] % (916524559u | 2));
  } else {
    [branch] if (int((reversebits(uniforms[2].z))) < int(u)) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        array[(e4 >> (3267543316u & 31)) & 3] = ((e10 % (3138646059u | 2)) * (d + d));
      } }
      [branch] if ((id & 7) < 3) {
        array[uniforms[0].z & 3] = max(uint(int(b) >> (e19 & 31)), uint(min(int(e12), int(e1))));
        e15 ^= max(uint(min(int(e14), int(e11))), (u + 7u));
      } else {
        [branch] if ((((e4 ^ id) & 1) == 0 ? e14 : e9) >= (a & v)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e5 += ((id & 7) < 1 ? (~e15) : (e19 / (3u | 1)));
        b ^= max(uint(int(e1) >> (65535u & 31)), (uniforms[3].z ^ 368018625u));
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        e14 = ((e2 & e16) | (i0 * 65u));
        array[array[a & 3] & 3] = array[uint(int(e13) >> (e15 & 31)) & 3];
        e18 = typed[(b % (388862332u | 2)) & 63];
      } }
      [branch] if ((id & 7) < 5) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    [branch] if (int((firstbithigh(uniforms[3].z))) < int((v - u))) {
      [branch] if ((countbits(e13)) < min(c, 65u)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v = (raw.Load((u & 63) * 4) * (u >= uniforms[2].z ? v : u));
      u ^= (max(u, 5u) ^ (uniforms[2].z | uniforms[3].z));
      b ^= e14;
    } else {
      [branch] if ((countbits(c)) < (c % (16777215u | 2))) {
        d += (uint(int(v) >> (e11 & 31)) / (e18 | 1));
      } else {
        b += uint(min(int((e15 * 1u)), int(2414892609u)));
        e6 += ((u / (2147483647u | 1)) / ((e15 ^ 2332174514u) | 1));
        e6 ^= v;
      }
      u = v;
      c = ((id * 2u) | ((uniforms[3].z & 3) != (e5 & 3) ? e0 : e15));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u = (uint(abs(int(uint(max(int(v), int(u)))))));
        e0 += u;
      } }
    }
    b ^= e5;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((((e7 - 4294967280u) ^ e9) & 1) == 0) { d += (e6 << (e1 & 31)); continue; }
      e5 ^= min((b * 2626939850u), 1775415170u);
      [branch] if (((i0 ^ uint(int(uniforms[0].z) >> (uniforms[3].z & 31))) & 1) == 0) {
        v += (i0 >> (941612195u & 31));
        { uint t = d; d = e7; e7 = t; }
        b ^= ((int(u) < int(e7) ? i0 : e4) >> (uint(min(int(uniforms[0].z), int(e17))) & 31));
        d ^= (reversebits(raw.Load((e10 & 63) * 4)));
      } else {
        u = uniforms[source[u % 42].x & 3].w;
        [branch] if ((((u * uniforms[3].z) ^ (~v)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      e18 ^= (uint(max(int(e3), int(0u))) << (64u & 31));
    } }
  }
  a += (uint(abs(int((a % (1991753352u | 2))))));
  [branch] if (int((e13 * u)) >= int(min(c, e13))) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      e12 += (int((e8 | e11)) >= int((((e9 ^ u) & 1) == 0 ? e4 : e7)) ? (u << (c & 31)) : min(e15, 2147483647u));
      [forcecase] switch ((e3 % (d | 2)) & 7) {
      case 3: {
        v += (uint(min(int(v), int(1323582569u))) % (3588663270u | 2));
        e12 = ((e13 ^ v) >> (2u & 31));
        break;
      }
      case 6: {
        e13 ^= (e6 ^ (e3 - e7));
        [branch] if (int((e0 << (i0 & 31))) >= int(d)) { v = v; break; }
        break;
      }
      case 7:
      case 4: {
        e13 += ((id & 7) < 2 ? max(e19, e3) : c);
        break;
      }
      case 2: {
        { uint old; InterlockedMax(slots[id], (c % (e11 | 2)), old); c ^= old; }
        break;
      }
      }
      e3 ^= e17;
      [forcecase] switch ((e16 - 2115047514u) & 7) {
      case 4: {
        e17 ^= e6;
        b = uint(int((e7 | e17)) >> (4246179116u & 31));
        break;
      }
      case 2: {
        e8 ^= e8;
        [branch] if ((uint(int(e10) >> (e13 & 31)) & 3) != ((e10 * e12) & 3)) { e7 += (max(e18, e14) / ((d | d) | 1)); break; }
        break;
      }
      default:
      case 5: {
        e16 = array[uint(max(int(i0), int(4294967280u))) & 3];
        e15 = uint(int((e12 ^ i0)) >> ((e7 - 3u) & 31));
        break;
      }
      }
    } }
    e0 ^= (int(typed[e7 & 63]) < int(array[e7 & 3]) ? (uniforms[1].z ^ e15) : (int(e10) >= int(e7) ? e18 : c));
    [forcecase] switch ((d & uniforms[3].z) & 7) {
    case 7: {
      array[(reversebits(d)) & 3] = e3;
      e18 = min(min(e15, 65u), (e12 << (e7 & 31)));
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        u += ((u << (i0 & 31)) - (uniforms[3].z ^ v));
        c ^= i0;
        v ^= min((firstbitlow(uniforms[0].z)), 16u);
      } }
      e10 ^= uint(max(int(array[e11 & 3]), int((e0 / (e7 | 1)))));
      break;
    }
    case 4: {
      e18 = u;
      break;
    }
    }
    { uint t = e17; e17 = e15; e15 = t; }
  } else {
    array[(uint(abs(int(id)))) & 3] = uniforms[0].z;
    [branch] if (int((uniforms[1].z | 3u)) < int(uniforms[v & 3].w)) {
      [branch] if (int(e7) >= int(source[e4 % 42].x)) {
        e7 ^= uint(int(uint(min(int(e13), int(e4)))) >> (uint(int(e6) >> (e12 & 31)) & 31));
      } else {
        array[(e8 >> (e7 & 31)) & 3] = ((e10 ^ e15) >> ((u < c ? v : e14) & 31));
      }
      e18 ^= ((-b) & (countbits(e13)));
      array[(e15 << (e7 & 31)) & 3] = (firstbithigh((countbits(id))));
      e16 ^= ((e3 ^ 32u) % ((e3 << (4263530126u & 31)) | 2));
    } else {
      [branch] if (int(id) < int(e7)) {
        u += (int(uint(int(v) >> (2713719164u & 31))) < int(uniforms[0].z) ? uniforms[2].z : uint(min(int(v), int(v))));
        [branch] if ((((e4 * 1496567036u) ^ raw.Load((id & 63) * 4)) & 1) == 0) { e10 = (uint(abs(int((e4 - 2147483647u))))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += (firstbithigh(uniforms[v & 3].w));
        d ^= (reversebits((e5 & u)));
      }
      [branch] if (min(uniforms[2].z, 3297427783u) < min(e9, e11)) {
        e11 ^= (uint(min(int(e2), int(e6))) + 4231235798u);
        d += (e13 >> ((uniforms[2].z * e10) & 31));
      } else {
        u += ((reversebits(uniforms[2].z)) * (v / (uniforms[1].z | 1)));
        e8 += (int((e7 & e8)) < int((d < e4 ? a : c)) ? (int(u) >= int(e9) ? a : a) : raw.Load((d & 63) * 4));
        array[d & 3] = max((e9 < v ? e13 : u), 0u);
      }
    }
  }
  e17 = (e3 % (array[b & 3] | 2));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((firstbithigh(v)) & 3) != (i0 & 3)) { u = ((countbits(uniforms[0].z)) << ((uniforms[0].z + uniforms[0].z) & 31)); continue; }
    [branch] if (uint(max(int(v), int(v))) >= i0) { continue; }
    [branch] if ((uniforms[e0 & 3].w & 3) != ((e5 + e11) & 3)) { break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((countbits(i0)) & 3) != ((u - i0) & 3)) {
      a = (e6 + (e9 & uniforms[1].z));
    }
    a += min((e4 * 4024467543u), e15);
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      array[(e12 ^ e5) & 3] = e10;
    } }
    [branch] if (uint(min(int(i0), int(i0))) >= (u + 2482479182u)) { { uint old; InterlockedCompareExchange(slots[id], e6, (firstbithigh(e1)), old); a ^= old; } continue; }
  } }
  u += uint(max(int((uniforms[3].z << (3u & 31))), int(65535u)));
  e16 = uniforms[uint(int(uniforms[2].z) >> (e12 & 31)) & 3].w;
  { uint t = a; a = b; b = t; }
  array[e15 & 3] = (uint(min(int(v), int(e15))) / (uint(int(e7) >> (e10 & 31)) | 1));
  v ^= u;
  v = v;
  e4 ^= ((e3 & 3) != ((uniforms[0].z < e13 ? e12 : e12) & 3) ? uniforms[0].z : (reversebits(e4)));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    e15 += (e15 - e2);
    array[(int(e3) >= int(a) ? b : v) & 3] = (int(min(e14, 641u)) >= int((b - 3212587753u)) ? array[e6 & 3] : (reversebits(e13)));
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
