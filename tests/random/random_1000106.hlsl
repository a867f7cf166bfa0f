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
    v = v;
    d ^= ((uint(abs(int(a)))) / (d | 1));
  } }
  a += ((reversebits(b)) % (2327117783u | 2));
  [branch] if ((v & 3) != (u & 3)) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if ((raw.Load((u & 63) * 4) & 3) != (uint(int(uniforms[2].z) >> (u & 31)) & 3)) {
        { uint t = c; c = b; b = t; }
        { uint old; InterlockedAdd(slots[id], (id % (id | 2)), old); b ^= old; }
      } else {
        [branch] if ((-uniforms[3].z) >= source[id % 42].w) { break; }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u += source[uint(int(i1) >> (i1 & 31)) % 42].w;
        v += v;
        c += (a ^ 924754893u);
        a = uint(int(min(b, i0)) >> (uint(int(u) >> (1409095178u & 31)) & 31));
      } }
      [branch] if (((uint(abs(int(b)))) & 3) != (source[b % 42].z & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((((b ^ c) ^ (id >= b ? c : a)) & 1) == 0) { continue; }
    } }
    d = c;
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
  } else {
    [forcecase] switch (min(u, u) & 7) {
    case 0: {
      [branch] if (int(array[b & 3]) >= int(source[b % 42].w)) {
        c += (uint(abs(int(min(a, d)))));
        d += max(id, (~u));
        v += u;
      } else {
        u ^= (~(v % (v | 2)));
        d += (int((b * 65535u)) < int(array[d & 3]) ? d : (b ^ id));
      }
      break;
    }
    case 5: {
      b = (c >> (3u & 31));
      break;
    }
    case 2: {
      [branch] if (int((uint(abs(int(a))))) < int((uniforms[3].z >> (a & 31)))) { a = (((-u) & 3) != (d & 3) ? (b | a) : (c % (4249176270u | 2))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((id / (b | 1))) < int(max(b, c))) {
        a = ((c / (u | 1)) % ((int(id) >= int(b) ? b : d) | 2));
        array[(u | id) & 3] = (uint(max(int(a), int(1666144858u))) % (2196911404u | 2));
      } else {
        d += min((a * d), (c << (id & 31)));
      }
      break;
    }
    default: {
      b += array[b & 3];
      break;
    }
    }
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
