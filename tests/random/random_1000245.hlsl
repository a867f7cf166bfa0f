cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += raw.Load((uint(int(a) >> (641u & 31)) & 63) * 4);
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [forcecase] switch (uint(int(i0) >> (a & 31)) & 7) {
      default: {
        { precise uint t = ((id >> (b & 31)) - b); a ^= t; }
        [branch] if ((((id & 7) < 2 ? d : b) & 3) != ((b + 2141031987u) & 3)) { break; }
        break;
      }
      case 5: {
        [branch] if (int((reversebits(d))) >= int((d / (16u | 1)))) { break; }
        [branch] if ((c * 1330807391u) >= v) { d ^= b; break; }
        break;
      }
      case 7: {
        { precise uint t = c; a += t; }
        break;
      }
      }
      { uint t = d; d = c; c = t; }
      array[uint(int(d) >> (d & 31)) & 3] = c;
    } }
    { precise uint t = id; b = t; }
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      u = ((v * uniforms[2].z) / (1578097375u | 1));
      [branch] if (a < min(id, u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    a += array[uint(int(d) >> (a & 31)) & 3];
  } }
  d ^= u;
  array[(d * 1199825038u) & 3] = raw.Load((c & 63) * 4);
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [forcecase] switch (u & 7) {
    default: {
      [forcecase] switch ((b >> (id & 31)) & 7) {
      case 7: {
        array[min(d, 16u) & 3] = ((id & 7) < 6 ? (a + v) : uint(max(int(b), int(id))));
        break;
      }
      default: {
        { precise uint t = ((id * a) + (d * 65535u)); a ^= t; }
        array[(id << (4294967280u & 31)) & 3] = ((c >> (0u & 31)) - uniforms[d & 3].w);
        break;
      }
      case 5: {
        [branch] if (((uniforms[1].z ^ 2147483647u) & 3) != ((uniforms[3].z / (uniforms[3].z | 1)) & 3)) { break; }
        v ^= (i0 - (u - uniforms[1].z));
        break;
      }
      case 2: {
        [branch] if ((u & 3) != (max(uniforms[2].z, u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        [branch] if (int(uint(int(uniforms[2].z) >> (d & 31))) >= int(max(a, c))) { b ^= (uint(min(int(a), int(64u))) % (3656066424u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((id & 7) < 4) { { precise uint t = (c | (i0 + d)); d += t; } break; }
        break;
      }
      }
      break;
    }
    case 3: {
      [branch] if (v < c) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[(uniforms[1].z + 2147483648u) & 3] = raw.Load(((id % (uniforms[0].z | 2)) & 63) * 4);
      break;
    }
    case 5: {
      [branch] if (int(array[b & 3]) >= int(typed[c & 63])) { c ^= (a ^ (firstbithigh(id))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c += c;
      break;
    }
    }
    d += id;
    a ^= (uint(max(int(c), int(i0))) / (31u | 1));
  } }
  [forcecase] switch ((d ^ 4294967280u) & 7) {
  case 1: {
    [branch] if (v < typed[v & 63]) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        b = array[source[b % 42].w & 3];
        u += (countbits(i0));
        a += b;
        { precise uint t = ((d << (uniforms[2].z & 31)) & 729633563u); b = t; }
      } }
      [branch] if ((b | b) >= (c << (a & 31))) {
        { precise uint t = (b & 31u); c = t; }
      }
      { uint t = b; b = a; a = t; }
    } else {
      { uint t = d; d = a; a = t; }
      [forcecase] switch ((b & a) & 7) {
      case 7:
      case 3: {
        d += uint(max(int(source[c % 42].y), int(max(d, a))));
        a = a;
        break;
      }
      case 1:
      case 2: {
        { precise uint t = d; c += t; }
        break;
      }
      case 5: {
        v ^= max(u, v);
        d += (uint(min(int(c), int(3020542504u))) / (705111975u | 1));
        break;
      }
      default: {
        { precise uint t = (((uint(max(int(b), int(c))) ^ max(c, b)) & 1) == 0 ? (int(c) < int(uniforms[3].z) ? v : b) : min(d, d)); a = t; }
        break;
      }
      }
    }
    break;
  }
  case 2: {
    { precise uint t = uint(int(((id & 3) != (b & 3) ? d : id)) >> (b & 31)); c ^= t; }
    [forcecase] switch ((c - id) & 7) {
    case 7: {
      v ^= (v >> ((v << (uniforms[3].z & 31)) & 31));
      break;
    }
    case 3:
    case 1: {
      a = ((id >> (1u & 31)) * a);
      [branch] if (int((d & d)) < int((b < c ? id : id))) {
        a ^= array[c & 3];
        a ^= (max(u, c) ^ ((b & 3) != (a & 3) ? c : d));
      } else {
        v += max(uniforms[1].z, u);
        { uint old; InterlockedMin(slots[id], typed[c & 63], old); d ^= old; }
      }
      break;
    }
    case 0: {
      { precise uint t = uniforms[(int(a) < int(id) ? u : a) & 3].w; a ^= t; }
      c ^= (raw.Load((d & 63) * 4) % (b | 2));
      break;
    }
    case 6:
    default: {
      c = uint(int((id << (d & 31))) >> (c & 31));
      { precise uint t = (id & (a + 4228249928u)); c ^= t; }
      break;
    }
    }
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch (b & 7) {
      case 4:
      case 5: {
        { precise uint t = array[v & 3]; a ^= t; }
        c = ((firstbitlow(id)) / (u | 1));
        break;
      }
      case 6: {
        [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        [branch] if (int((int(a) >= int(c) ? c : d)) < int((((c ^ a) & 1) == 0 ? c : c))) { break; }
        break;
      }
      default: {
        array[uint(min(int(id), int(id))) & 3] = (array[a & 3] ^ 1382063927u);
        break;
      }
      case 0: {
        d = (uint(abs(int(source[b % 42].y))));
        b = array[(v << (a & 31)) & 3];
        break;
      }
      }
    } }
    break;
  }
  case 4: {
    [branch] if (int(array[a & 3]) < int(d)) {
      b = id;
      [branch] if (((v ^ (uniforms[3].z / (v | 1))) & 1) == 0) {
        d ^= (firstbitlow((c ^ 31u)));
        b = uint(min(int(id), int((id + 2866067716u))));
        d = (-(c + a));
      } else {
        d += d;
        { precise uint t = (d - (c & 4222949919u)); b += t; }
        d += ((((uniforms[2].z ^ u) & 1) == 0 ? b : a) * (((c ^ id) & 1) == 0 ? c : c));
        [branch] if ((((u & 3) != (a & 3) ? id : id) & 3) != (array[d & 3] & 3)) { b ^= (raw.Load((d & 63) * 4) - (d + 3167572956u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { precise uint t = (id & 5u); c += t; }
    }
    { uint t = b; b = a; a = t; }
    break;
  }
  }
  a = uint(max(int((d ^ c)), int(uint(max(int(id), int(c))))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
