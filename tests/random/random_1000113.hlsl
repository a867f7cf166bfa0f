cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uint(abs(int(u)))) >= typed[b & 63]) {
    [branch] if ((b & c) >= raw.Load((v & 63) * 4)) {
      [branch] if (((v ^ v) & 1) == 0) {
        v += (uniforms[uniforms[2].z & 3].w >> (190871187u & 31));
        d = (c << ((a ^ a) & 31));
      } else {
        [branch] if (int(max(uniforms[0].z, u)) >= int((u - uniforms[0].z))) { d = a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((array[c & 3] ^ v) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += b;
      }
    } else {
      u ^= (countbits((u << (v & 31))));
    }
    u ^= min(uniforms[0].z, ((v & 3) != (u & 3) ? u : v));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch ((a >> (3853471132u & 31)) & 7) {
      case 0:
      case 1: {
        [branch] if ((((-c) ^ (countbits(d))) & 1) == 0) { a += ((c * 5u) / (32u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        a ^= (int((b ^ c)) < int((u ^ 220182823u)) ? uint(min(int(c), int(65535u))) : uint(min(int(b), int(a))));
        b = ((b % (2470426528u | 2)) | 3621883116u);
        break;
      }
      case 7: {
        [branch] if (((uniforms[v & 3].w ^ (v >> (u & 31))) & 1) == 0) { break; }
        break;
      }
      default: {
        d ^= ((firstbithigh(c)) | 641021046u);
        c ^= source[(a ^ b) % 42].w;
        break;
      }
      case 5: {
        b = uniforms[uint(int(b) >> (317455635u & 31)) & 3].w;
        [branch] if ((int(v) >= int(d) ? d : a) < b) { { uint old; InterlockedAnd(slots[id], (d & b), old); b ^= old; } break; }
        break;
      }
      }
      { uint t = d; d = a; a = t; }
      [branch] if (((uint(min(int(c), int(d))) ^ a) & 1) == 0) {
        b = uniforms[2].z;
        d = uint(min(int(uint(int(a) >> (3803313863u & 31))), int((a >= b ? c : v))));
        [branch] if (int(u) < int(max(u, 866708946u))) { break; }
      } else {
        v ^= (firstbitlow((reversebits(i0))));
        v ^= (uniforms[0].z * 1468399560u);
        d = a;
        u = i0;
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        b += b;
        c = uint(max(int(a), int(max(id, id))));
      } }
    } }
  } else {
    [branch] if (((u & 3731239320u) & 3) != ((uniforms[3].z % (1313839271u | 2)) & 3)) {
      [branch] if ((((a ^ d) & 1) == 0 ? c : b) >= (id & 2746838549u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((uniforms[0].z << (d & 31)) < min(c, b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b ^= (id * (countbits(b)));
      a += d;
    } else {
      [branch] if (((v + 1710705625u) & 3) != ((u >> (v & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b ^= (((id ^ array[c & 3]) & 1) == 0 ? (c & 3067771544u) : (d - a));
      u += uniforms[0].z;
    }
    v ^= (int(uint(min(int(u), int(uniforms[1].z)))) < int(uint(max(int(u), int(65u)))) ? (firstbithigh(uniforms[0].z)) : max(u, u));
    [branch] if (uint(min(int(c), int(428607764u))) < d) {
      v = ((uniforms[1].z & 3598141698u) * max(u, 3066229177u));
      [forcecase] switch (u & 7) {
      case 2:
      default: {
        a += ((c * c) / ((firstbitlow(d)) | 1));
        break;
      }
      case 3: {
        v += uniforms[uint(min(int(u), int(7u))) & 3].w;
        u += uint(min(int(uint(min(int(u), int(uniforms[1].z)))), int((~uniforms[2].z))));
        break;
      }
      case 4: {
        d += (uint(int(a) >> (1635611340u & 31)) << ((uint(abs(int(id)))) & 31));
        [branch] if ((firstbithigh(v)) >= uint(int(v) >> (722023780u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v += ((v | 1u) * 65u);
        c ^= (uint(abs(int((int(a) >= int(id) ? i0 : id)))));
        d ^= id;
        array[uint(int(a) >> (c & 31)) & 3] = c;
      } }
      c ^= (((a & 3) != (b & 3) ? b : c) | ((b & 3) != (c & 3) ? uniforms[1].z : b));
    } else {
      a = b;
      array[source[a % 42].w & 3] = u;
      d = (d >= (a << (2541089105u & 31)) ? ((id & 3) != (a & 3) ? c : uniforms[3].z) : (uint(abs(int(id)))));
      { uint t = b; b = a; a = t; }
    }
    d ^= uint(int((b << (d & 31))) >> ((a + v) & 31));
  }
  [forcecase] switch (uniforms[1].z & 7) {
  case 0: {
    u = (uniforms[u & 3].w & (~u));
    break;
  }
  case 3:
  default: {
    [branch] if ((id & 7) < 4) {
      u = max((uniforms[1].z / (uniforms[0].z | 1)), uniforms[uniforms[3].z & 3].w);
      [forcecase] switch ((b % (2147483647u | 2)) & 7) {
      case 1: {
        u ^= uint(max(int(u), int((uniforms[1].z * v))));
        array[(a | b) & 3] = uniforms[source[b % 42].y & 3].w;
        break;
      }
      case 4: {
        v = (int(v) < int(min(uniforms[1].z, v)) ? uniforms[uniforms[3].z & 3].w : uniforms[3].z);
        c = max(a, uint(int(uniforms[3].z) >> (a & 31)));
        break;
      }
      case 3: {
        d += raw.Load((uint(int(id) >> (uniforms[3].z & 31)) & 63) * 4);
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        array[uint(min(int(c), int(d))) & 3] = max(uniforms[v & 3].w, 898636190u);
        [branch] if ((id & 7) < 5) { continue; }
        a = ((u & c) * 0u);
      } }
    }
    break;
  }
  case 1: {
    v = uint(int(min(u, v)) >> (((v & 3) != (uniforms[2].z & 3) ? uniforms[1].z : u) & 31));
    [forcecase] switch (uniforms[a & 3].w & 7) {
    case 4:
    case 5: {
      { uint old; InterlockedExchange(slots[id], (id >> (a & 31)), old); c ^= old; }
      a = ((uniforms[2].z < id ? d : id) - 641u);
      break;
    }
    case 3:
    case 7: {
      v = (uniforms[uniforms[2].z & 3].w & (uniforms[0].z / (859635144u | 1)));
      break;
    }
    }
    break;
  }
  case 7: {
    [branch] if (int(id) < int(id)) {
      c ^= (uint(max(int(id), int(u))) / (c | 1));
    } else {
      v ^= v;
      d = (array[c & 3] * 65535u);
    }
    [branch] if ((u & c) >= (-u)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v += (uniforms[1].z + uniforms[1].z);
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        a = min((a >> (i0 & 31)), 255u);
        [branch] if (int(d) >= int(id)) { array[(b * b) & 3] = source[(c ^ b) % 42].w; break; }
        v += v;
      } }
    } else {
      [branch] if (((uint(min(int(u), int(uniforms[3].z))) ^ min(u, 2324950364u)) & 1) == 0) {
        v ^= (reversebits((uniforms[0].z * uniforms[3].z)));
        b = ((countbits(d)) + 2217826558u);
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((i0 & 3) != (uint(max(int(i0), int(i0))) & 3)) { continue; }
      } }
    }
    break;
  }
  case 4: {
    { uint old; InterlockedMin(slots[id], min(u, b), old); a ^= old; }
    break;
  }
  }
  b ^= ((b % (id | 2)) + array[a & 3]);
  a = ((c - id) ^ 3u);
  [branch] if ((id & 7) < 3) {
    b = (u ^ 2783752127u);
    d ^= c;
  }
  u += min((uniforms[3].z - 31u), u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
