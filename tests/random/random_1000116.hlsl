cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uint(max(int(a), int(1u)))) >= int(uint(int(id) >> (1625264305u & 31)))) {
    d ^= (int((id - 4189228763u)) < int(uint(int(d) >> (b & 31))) ? a : max(id, id));
    a = uint(min(int(uint(int(b) >> (2870744315u & 31))), int(id)));
    [branch] if ((((uniforms[1].z / (2108572854u | 1)) ^ (uniforms[1].z >> (u & 31))) & 1) == 0) {
      [branch] if (((uniforms[u & 3].w ^ uint(int(u) >> (v & 31))) & 1) == 0) {
        c += ((b >> (0u & 31)) >> (2397522313u & 31));
        { uint old; InterlockedXor(slots[id], b, old); d ^= old; }
        { uint old; InterlockedAnd(slots[id], (int(c) >= int(d) ? id : d), old); d ^= old; }
        [branch] if (int(array[uniforms[3].z & 3]) >= int(c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [forcecase] switch ((v / (32u | 1)) & 7) {
      case 0:
      case 7:
      case 2: {
        a = ((uint(abs(int(b)))) + uniforms[d & 3].w);
        break;
      }
      default: {
        { uint t = d; d = b; b = t; }
        a = a;
        break;
      }
      case 5: {
        { precise uint t = uint(min(int(uniforms[c & 3].w), int(2255005232u))); d = t; }
        v ^= uint(min(int((uniforms[2].z << (uniforms[3].z & 31))), int(31u)));
        break;
      }
      case 6: {
        a += ((v * c) >> (2947478879u & 31));
        b = (c | 2359511355u);
        break;
      }
      }
      b += ((u << (a & 31)) % (uniforms[c & 3].w | 2));
      d += (array[b & 3] & b);
    } else {
      [forcecase] switch ((u | uniforms[1].z) & 7) {
      default: {
        [branch] if ((((int(u) >= int(uniforms[2].z) ? v : uniforms[3].z) ^ (uniforms[0].z >> (v & 31))) & 1) == 0) { a ^= ((id + id) ^ (b & 1778370458u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1:
      case 0: {
        { precise uint t = uint(int(double(int(a)))); a ^= t; }
        { uint t = c; c = b; b = t; }
        break;
      }
      case 6: {
        a = (int(uint(max(int(id), int(4065193329u)))) >= int((b << (2001911794u & 31))) ? array[id & 3] : (uniforms[1].z & c));
        break;
      }
      }
      [forcecase] switch ((v / (a | 1)) & 7) {
      case 3: {
        { uint t = c; c = a; a = t; }
        d = a;
        break;
      }
      case 1: {
        c ^= (u << (uint(max(int(c), int(4294967295u))) & 31));
        break;
      }
      }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((id & 7) < 1) {
        [branch] if (((d - a) & 3) != ((id >> (5u & 31)) & 3)) { break; }
      }
    } }
  }
  d = uint(int(d) >> (3682643354u & 31));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b ^= d;
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      b += uint(int(id) >> ((d & b) & 31));
      [branch] if (int(uint(int(i1) >> (2147483647u & 31))) < int((uint(abs(int(v)))))) {
        [branch] if (int((c + a)) >= int((((c ^ a) & 1) == 0 ? id : a))) { break; }
        array[(id >> (v & 31)) & 3] = ((u + 64u) | 381919847u);
        [branch] if (((uint(max(int(v), int(i0))) ^ (i1 / (u | 1))) & 1) == 0) { array[(b / (id | 1)) & 3] = b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      b = (int((~a)) < int((c + 3u)) ? max(u, 4186356084u) : (b - a));
      [branch] if (((~u) & 3) != ((i1 ^ i0) & 3)) {
        a ^= ((id - id) + uint(max(int(a), int(c))));
        d = ((((a ^ c) & 1) == 0 ? b : i0) >> ((d - b) & 31));
        [branch] if (((uint(int(i1) >> (d & 31)) ^ (id ^ uniforms[3].z)) & 1) == 0) { continue; }
        b ^= (d % (3345143671u | 2));
      } else {
        { precise uint t = uint(float(((double(int(i0)) - double(d)) * (double(float(int(c))) * double(int(i1)))))); a ^= t; }
        [branch] if (int((u ^ 536458246u)) >= int((firstbithigh(u)))) { continue; }
      }
    } }
    [branch] if (((reversebits(c)) & 3) != ((c - id) & 3)) { array[(d % (b | 2)) & 3] = ((id + a) ^ 67760208u); continue; }
    b ^= (uint(min(int(c), int(b))) % (uint(int(b) >> (id & 31)) | 2));
  } }
  u += (((u & 3) != (u & 3) ? u : v) * (u >> (uniforms[0].z & 31)));
  [branch] if ((id & 7) < 4) { { precise uint t = uint(min(max(double(float(int(d))), double(float(int(a)))), min(double(int(uniforms[1].z)), double(float(int(a)))))); c += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch ((firstbithigh(b)) & 7) {
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((uniforms[uniforms[0].z & 3].w & 3) != (v & 3)) { a += uint(min(int((id / (4294967280u | 1))), int(array[a & 3]))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 2) { { uint t = d; d = b; b = t; } break; }
    } }
    { uint t = c; c = a; a = t; }
    break;
  }
  case 5:
  default: {
    { precise uint t = uint((max(double(u), double(int(a))) + (double(d) - -4294967296.5))); b += t; }
    break;
  }
  case 2: {
    [branch] if ((b / (2224263965u | 1)) >= (-v)) {
      a = uint(min(int(uint(min(int(v), int(id)))), int(7u)));
      d ^= uniforms[(a | b) & 3].w;
      c ^= (reversebits((uniforms[1].z % (b | 2))));
      d = d;
    }
    [branch] if ((((v ^ u) ^ uniforms[3].z) & 1) == 0) {
      [branch] if ((uint(min(int(u), int(u))) & 3) != (uniforms[2].z & 3)) { d = ((firstbitlow(d)) * 4173467501u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (c >= (a >> (2u & 31))) {
        a += uniforms[c & 3].w;
      } else {
        v = min(u, 3794376294u);
      }
      d ^= c;
    }
    break;
  }
  case 7: {
    d ^= array[(c + 1717835404u) & 3];
    { uint t = b; b = a; a = t; }
    break;
  }
  case 4: {
    { uint t = d; d = b; b = t; }
    a ^= (uint(int(c) >> (1782768758u & 31)) | 1242588339u);
    break;
  }
  }
  [branch] if ((id & 7) < 3) {
    [forcecase] switch (v & 7) {
    default:
    case 3:
    case 2: {
      b += (int((id - 926335145u)) >= int(u) ? uint(min(int(c), int(a))) : u);
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = c; c = a; a = t; }
        a = uniforms[1].z;
      } }
      break;
    }
    }
    { uint t = c; c = a; a = t; }
    [forcecase] switch ((v << (id & 31)) & 7) {
    case 7: {
      [branch] if (((uint(min(int(uniforms[3].z), int(2048005168u))) ^ (v * u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a += d;
      break;
    }
    default: {
      { precise uint t = uint(int(((0.75 - double(c)) * (double(a) + double(b))))); a = t; }
      { precise uint t = uint(int(-4294967296.5)); d += t; }
      break;
    }
    case 0: {
      { uint old; InterlockedCompareExchange(slots[id], (reversebits(v)), (b * 1595367408u), old); a ^= old; }
      a ^= (((id & 7) < 6 ? c : a) >> (7u & 31));
      break;
    }
    case 4: {
      a = uniforms[array[a & 3] & 3].w;
      break;
    }
    case 6: {
      a += uint(min(int((a % (c | 2))), int(max(id, 2538565505u))));
      { uint old; InterlockedExchange(slots[id], (b / (d | 1)), old); c ^= old; }
      break;
    }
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
