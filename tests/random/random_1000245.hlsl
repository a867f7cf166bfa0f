cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((b ^ a) & 7) {
  case 5: {
    a = ((a << (b & 31)) | (a % (3039583108u | 2)));
    { uint old; InterlockedMin(slots[id], (a << (c & 31)), old); a ^= old; }
    break;
  }
  default:
  case 3:
  case 0: {
    b ^= ((id & 7) < 2 ? (c % (4294967295u | 2)) : b);
    u ^= ((reversebits(v)) - (reversebits(uniforms[3].z)));
    break;
  }
  }
  c = ((v & b) & c);
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    c += v;
  } }
  [forcecase] switch ((~uniforms[3].z) & 7) {
  case 7: {
    { precise uint t = ((c << (id & 31)) >= uint(min(int(b), int(id))) ? (id % (d | 2)) : asuint(clamp(asfloat(u), -1e30, 1e30))); a = t; }
    break;
  }
  case 2: {
    [branch] if (a < min(id, u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    a += array[uint(int(d) >> (a & 31)) & 3];
    break;
  }
  case 0:
  default: {
    [forcecase] switch (u & 7) {
    case 2:
    case 5: {
      { precise uint t = c; d += t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b ^= source[(-a) % 42].x;
        { precise uint t = raw.Load(((d * 3158483928u) & 63) * 4); d = t; }
        a += ((d ^ b) + 3133474970u);
      } }
      break;
    }
    case 1: {
      [branch] if ((id * a) < (d * 65535u)) {
        d += (((a & 3) != (d & 3) ? c : u) ^ c);
      } else {
        [branch] if (int(uint(min(int(uniforms[3].z), int(v)))) < int(typed[u & 63])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = d; d = a; a = t; }
        [branch] if (int((c + id)) >= int(id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = d;
      }
      { precise uint t = max((b % (504727043u | 2)), array[v & 3]); d ^= t; }
      break;
    }
    case 3: {
      [branch] if ((((a - b) ^ (u % (a | 2))) & 1) == 0) {
        { precise uint t = uint(int(uniforms[c & 3].w) >> ((uniforms[1].z + a) & 31)); a ^= t; }
        c += c;
      } else {
        d += id;
        array[v & 3] = b;
        array[(id & 2134775098u) & 3] = c;
        { precise uint t = a; d = t; }
      }
      break;
    }
    case 0: {
      u += (firstbitlow((u - uniforms[0].z)));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((id & 7) < 1) { continue; }
        v = ((reversebits(uniforms[1].z)) ^ u);
        [branch] if ((uint(abs(int(a)))) >= (c | d)) { break; }
      } }
      break;
    }
    }
    break;
  }
  }
  [branch] if ((uint(int(uniforms[0].z) >> (3500686814u & 31)) & 3) != (uint(max(int(c), int(v))) & 3)) {
    [branch] if (int(id) < int(uint(min(int(a), int(v))))) {
      u = v;
      { precise uint t = (d ^ uint(float(int(a)))); c += t; }
    } else {
      a += uint(min(int(array[id & 3]), int(1673653759u)));
      [branch] if ((int(c) >= int(c) ? a : d) >= b) {
        d = ((firstbitlow(d)) << (d & 31));
        { uint t = b; b = a; a = t; }
      }
    }
    [forcecase] switch ((c >= a ? u : id) & 7) {
    case 1:
    case 7: {
      [branch] if ((u - v) < u) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 5: {
      { uint old; InterlockedAdd(slots[id], max(b, b), old); c ^= old; }
      d ^= (uint(max(int(a), int(d))) << (a & 31));
      break;
    }
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint old; InterlockedCompareExchange(slots[id], uint(min(int(d), int(v))), uint(int(b) >> (id & 31)), old); a ^= old; }
        { precise uint t = ((int(a) >= int(a) ? b : id) / ((firstbithigh(id)) | 1)); d += t; }
      } }
      a = (id * v);
      break;
    }
    default:
    case 2: {
      c ^= (c / ((id ^ d) | 1));
      break;
    }
    }
  }
  c += b;
  [forcecase] switch ((c + u) & 7) {
  case 1: {
    b ^= typed[(b | d) & 63];
    u += (int(raw.Load((uniforms[1].z & 63) * 4)) >= int(v) ? max(u, 66030785u) : (v ^ uniforms[2].z));
    break;
  }
  default: {
    [branch] if (int((b < c ? id : id)) >= int(d)) {
      [branch] if ((uniforms[0].z ^ uniforms[2].z) < (u - v)) {
        { uint t = b; b = c; c = t; }
        { uint old; InterlockedAnd(slots[id], uint(min(int(c), int(1915783300u))), old); a ^= old; }
        d ^= min((~u), c);
      } else {
        { uint t = b; b = d; d = t; }
      }
    } else {
      [branch] if (int(v) >= int((reversebits(v)))) {
        d += (uniforms[c & 3].w << (uniforms[a & 3].w & 31));
        { precise uint t = array[d & 3]; a ^= t; }
      } else {
        c += ((c >> (c & 31)) % (uint(max(int(u), int(376738248u))) | 2));
      }
      [branch] if ((id >> (u & 31)) < uniforms[1].z) { b ^= (int(u) < int(u) ? (c < id ? id : v) : ((id & 7) < 5 ? d : id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(raw.Load((uniforms[3].z & 63) * 4)) < int((uniforms[2].z / (v | 1)))) {
        a = a;
      }
    }
    [forcecase] switch (v & 7) {
    default: {
      a ^= b;
      a ^= ((((c ^ a) & 1) == 0 ? c : c) << ((~u) & 31));
      break;
    }
    case 6:
    case 0: {
      [branch] if (((min(id, 1558077692u) ^ ((c & 3) != (id & 3) ? d : d)) & 1) == 0) {
        b ^= (uint(abs(int(array[u & 3]))));
        b = array[(uniforms[1].z << (u & 31)) & 3];
        c = (u ^ d);
        { precise uint t = ((-id) % (1283900773u | 2)); c ^= t; }
      } else {
        a += uint(int((countbits(d))) >> (3606684341u & 31));
      }
      break;
    }
    }
    break;
  }
  case 2: {
    { uint old; InterlockedMin(slots[id], (b & 3477635685u), old); c ^= old; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a = (reversebits(array[c & 3]));
        d += d;
        { precise uint t = (d - (c & 4222949919u)); b += t; }
      } }
      [branch] if (int((v >> (c & 31))) >= int(uint(max(int(d), int(4133535841u))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (uint(max(int(uniforms[3].z), int(3863474066u))) & 7) {
      case 6: {
        c = u;
        b ^= (raw.Load((d & 63) * 4) - (d + 3167572956u));
        break;
      }
      case 1: {
        { precise uint t = raw.Load(((id >> (id & 31)) & 63) * 4); c = t; }
        break;
      }
      default: {
        [branch] if ((id % (v | 2)) < (b < id ? c : u)) { { precise uint t = b; c += t; } break; }
        break;
      }
      }
      { uint old; InterlockedMin(slots[id], (((i0 ^ i0) & 1) == 0 ? b : d), old); c ^= old; }
    } }
    break;
  }
  case 3: {
    [branch] if (((uniforms[v & 3].w ^ max(uniforms[2].z, uniforms[3].z)) & 1) == 0) {
      u += u;
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d = uint(min(int(typed[c & 63]), int((firstbithigh(c)))));
        array[(int(c) >= int(id) ? b : c) & 3] = uint(int((firstbithigh(b))) >> (min(id, 2037676888u) & 31));
      } }
      [branch] if ((id - v) < uint(max(int(a), int(5u)))) { a = (int((a < v ? v : id)) >= int(d) ? (d | d) : (uniforms[2].z << (2u & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = ((~u) < (id << (d & 31)) ? c : (uint(abs(int(c))))); c += t; }
      [branch] if ((((c * b) ^ (b - b)) & 1) == 0) {
        { uint t = d; d = b; b = t; }
      } else {
        [branch] if ((((v & u) ^ u) & 1) == 0) { { precise uint t = array[uint(float(int(v))) & 3]; d += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = d; d = c; c = t; }
      }
    }
    [branch] if (int(d) < int(typed[d & 63])) {
      [forcecase] switch (uniforms[1].z & 7) {
      case 4: {
        c = ((d / (c | 1)) + 65535u);
        { uint old; InterlockedCompareExchange(slots[id], (d / (1u | 1)), uint(min(int(id), int(a))), old); b ^= old; }
        break;
      }
      case 5: {
        { uint t = d; d = c; c = t; }
        break;
      }
      default:
      case 1: {
        d ^= b;
        c = d;
        break;
      }
      case 7: {
        { precise uint t = (countbits(min(c, 2385827129u))); b = t; }
        { uint t = d; d = b; b = t; }
        break;
      }
      }
    }
    break;
  }
  case 5: {
    { uint old; InterlockedCompareExchange(slots[id], (a - d), (firstbitlow(a)), old); b ^= old; }
    { uint old; InterlockedMin(slots[id], (b & d), old); b ^= old; }
    break;
  }
  case 0: {
    { precise uint t = (d & asuint(clamp(65536.0, -1e30, 1e30))); a += t; }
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
