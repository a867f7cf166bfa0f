cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((((id & 3) != (d & 3) ? id : id) ^ (d ^ a)) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u = (i0 | 291522153u);
      [branch] if (int(c) >= int(raw.Load((c & 63) * 4))) {
        [branch] if (((b - 2691217558u) & 3) != (a & 3)) { b ^= uint(max(int((id - 3806160721u)), int(2147483648u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += ((d << (u & 31)) << (194620081u & 31));
        [branch] if (int((i0 ^ 2972262563u)) >= int(i0)) { continue; }
      }
      [branch] if ((uniforms[0].z & u) < (uniforms[1].z >> (31u & 31))) { b ^= ((-id) ^ (firstbithigh(a))); break; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((c ^ b) >= min(a, i1)) { v ^= raw.Load(((i0 * 2025451090u) & 63) * 4); break; }
        b ^= typed[(d + 1262187089u) & 63];
      } }
    } }
    v ^= ((u / (uniforms[1].z | 1)) % ((u | 4294967295u) | 2));
  } else {
    [forcecase] switch (source[id % 42].x & 7) {
    case 2: {
      { uint old; InterlockedExchange(slots[id], (b < a ? c : c), old); a ^= old; }
      break;
    }
    default:
    case 7: {
      d ^= ((d | c) / (1557545542u | 1));
      [forcecase] switch (((b & 3) != (b & 3) ? b : c) & 7) {
      case 6:
      case 5: {
        v += source[v % 42].y;
        array[(firstbitlow(d)) & 3] = array[d & 3];
        break;
      }
      default: {
        d = a;
        break;
      }
      case 1: {
        u ^= (-(reversebits(u)));
        c ^= array[uint(min(int(id), int(a))) & 3];
        break;
      }
      case 3: {
        v += (countbits(max(uniforms[3].z, 3593827991u)));
        break;
      }
      }
      break;
    }
    }
  }
  [branch] if (int((-id)) < int((a / (448282348u | 1)))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((id ^ (firstbitlow(b))) & 1) == 0) {
        [branch] if (int((uint(abs(int(u))))) < int((v % (u | 2)))) { c += array[(a ^ 1050950117u) & 3]; continue; }
      } else {
        v = ((u >> (uniforms[0].z & 31)) + 2147483648u);
        c = array[d & 3];
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c ^= (i0 - 4294967295u);
      } }
      a += c;
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        a ^= (uint(min(int(id), int(v))) / (typed[d & 63] | 1));
        v += ((v << (v & 31)) >> (1u & 31));
      } }
    } }
    c = b;
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int(uniforms[uniforms[1].z & 3].w) >= int(u)) {
      [branch] if ((i0 % (1732708388u | 2)) >= (id ^ 16u)) { b ^= uniforms[(countbits(b)) & 3].w; break; }
      [branch] if (((i0 % (i0 | 2)) & 3) != ((i0 / (255u | 1)) & 3)) { continue; }
      u ^= (uniforms[v & 3].w + (uniforms[3].z >> (i0 & 31)));
    } else {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        b ^= (max(b, c) ^ uint(int(d) >> (id & 31)));
        d ^= (array[i0 & 3] / ((a + b) | 1));
      } }
      v += (((i0 & 3) != (v & 3) ? v : uniforms[2].z) * 410562505u);
      [branch] if (int((c * 5u)) >= int(raw.Load((id & 63) * 4))) { b ^= typed[uint(int(v) >> (1243752244u & 31)) & 63]; break; }
    }
    c = (firstbithigh(uint(max(int(b), int(a)))));
    b += array[array[a & 3] & 3];
    [branch] if (u >= (v | 4294967280u)) {
      [branch] if (int((v % (16u | 2))) >= int((u - uniforms[0].z))) { b ^= ((c | 3874426987u) & 1853518083u); break; }
      [branch] if (((uint(max(int(i0), int(7u))) ^ (uniforms[2].z < uniforms[3].z ? i0 : i0)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((a >= a ? i0 : a)) >= int((b & a))) { break; }
      u = (int((i0 | i0)) >= int(u) ? (u << (i0 & 31)) : (i0 << (u & 31)));
    } else {
      b ^= (uint(min(int(c), int(b))) & 16u);
      { uint t = d; d = b; b = t; }
      [forcecase] switch ((u + a) & 7) {
      default: {
        d ^= min((d ^ 32u), (c / (b | 1)));
        d ^= u;
        break;
      }
      case 3: {
        { uint t = d; d = a; a = t; }
        break;
      }
      case 7: {
        u ^= ((v < v ? i0 : i0) - (uint(abs(int(v)))));
        [branch] if (int(b) < int(id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
  } }
  [forcecase] switch ((b >> (1761820362u & 31)) & 7) {
  case 2:
  case 3: {
    [branch] if (uniforms[1].z < ((u & 3) != (u & 3) ? u : uniforms[1].z)) { u = ((int(uniforms[2].z) >= int(uniforms[1].z) ? v : v) * u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b += (firstbitlow((u & b)));
    break;
  }
  case 6: {
    v = (firstbitlow(v));
    break;
  }
  case 0: {
    [forcecase] switch (uint(max(int(a), int(4294967295u))) & 7) {
    case 1: {
      u += u;
      array[(b << (4294967295u & 31)) & 3] = (-id);
      break;
    }
    default:
    case 2: {
      a += c;
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if ((u & 3) != (d & 3)) { array[(uint(abs(int(id)))) & 3] = ((v | a) << (4294967280u & 31)); continue; }
        v = uint(max(int((reversebits(i0))), int((v | v))));
        { uint t = c; c = a; a = t; }
        d = array[(a % (2280503245u | 2)) & 3];
      } }
      break;
    }
    }
    break;
  }
  case 4: {
    [branch] if (int(array[a & 3]) < int((~a))) {
      c += array[uint(max(int(a), int(d))) & 3];
      v = u;
      b ^= (array[id & 3] - 5u);
    } else {
      [branch] if (uint(int(id) >> (a & 31)) < array[c & 3]) {
        a += d;
        d = d;
      }
      [branch] if (int(array[u & 3]) < int((((id ^ d) & 1) == 0 ? b : a))) {
        { uint old; InterlockedAnd(slots[id], (a << (c & 31)), old); c ^= old; }
        b ^= (c >> (array[b & 3] & 31));
        v ^= max(uniforms[uniforms[1].z & 3].w, source[uniforms[3].z % 42].y);
        b ^= id;
      }
    }
    break;
  }
  }
  v = (uniforms[3].z << ((-uniforms[3].z) & 31));
  [branch] if ((c << (3233991611u & 31)) < (id << (3u & 31))) {
    [branch] if (int((c ^ c)) >= int(typed[c & 63])) {
      [branch] if (int((uniforms[3].z % (u | 2))) < int((uniforms[3].z - 2614714765u))) {
        u ^= v;
      } else {
        array[uint(min(int(d), int(2147483648u))) & 3] = ((c % (1213774693u | 2)) % ((a << (2493058204u & 31)) | 2));
        b = array[(-id) & 3];
      }
      a += uint(max(int(a), int((c % (3u | 2)))));
      a = uint(max(int(uint(int(id) >> (u & 31))), int((c << (uniforms[1].z & 31)))));
    } else {
      c += ((a >> (d & 31)) << (max(u, uniforms[3].z) & 31));
      [branch] if (min(a, 255u) < (a + 215773421u)) {
        [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        d += max((d >> (id & 31)), 2147483648u);
        [branch] if (uint(int(d) >> (d & 31)) >= (id * c)) { u += (uint(abs(int(min(v, 1488626561u))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((uniforms[2].z & 3) != (u & 3) ? uniforms[1].z : u) >= uniforms[u & 3].w) { u ^= max((uniforms[1].z << (2611727125u & 31)), uint(min(int(u), int(u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += raw.Load(((b % (id | 2)) & 63) * 4);
      }
      c ^= uint(int(d) >> (b & 31));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= a;
        c = c;
        a += uint(max(int(((c & 3) != (id & 3) ? id : id)), int(1370733994u)));
      } }
    }
    u ^= uint(min(int(uniforms[v & 3].w), int((u >> (v & 31)))));
    b += uniforms[(b / (id | 1)) & 3].w;
    b += a;
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (int((id | 3611314021u)) < int(b)) { break; }
    } }
    [branch] if (array[id & 3] >= d) { v ^= uniforms[2].z; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch (c & 7) {
    case 6:
    case 4: {
      [branch] if (((i0 >> (v & 31)) & 3) != ((d & 7u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 1: {
      v += uint(int((u / (2611167052u | 1))) >> (3u & 31));
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 18) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAdd(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[19], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 2) % 42];
  result[id] = r;
}
