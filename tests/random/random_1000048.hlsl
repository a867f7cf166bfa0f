cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (source[b % 42].y >= id) {
    a ^= max(min(a, 542563564u), (firstbithigh(id)));
    { uint t = b; b = d; d = t; }
  } else {
    { precise uint t = (u << (3u & 31)); d = t; }
  }
  [branch] if (int((c ^ a)) < int((firstbitlow(b)))) {
    [branch] if (((max(uniforms[1].z, v) ^ u) & 1) == 0) {
      [branch] if (uniforms[uniforms[1].z & 3].w < (uniforms[0].z | 5u)) {
        v = (min(u, u) & 2705751709u);
        v = max(((v & 3) != (uniforms[3].z & 3) ? uniforms[0].z : u), uniforms[0].z);
        [branch] if (((id & a) & 3) != (((c & 3) != (id & 3) ? id : a) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= ((countbits(v)) * uint(int(id) >> (c & 31)));
      }
      array[d & 3] = ((id | b) ^ d);
      [forcecase] switch ((uniforms[2].z << (2309836946u & 31)) & 7) {
      case 5: {
        d ^= ((a ^ uniforms[2].z) >> (1958446159u & 31));
        c ^= (a | max(c, 0u));
        break;
      }
      case 1: {
        { precise uint t = max(uint(min(int(id), int(a))), 2147483647u); d ^= t; }
        break;
      }
      case 0: {
        d += max((c - uniforms[0].z), max(id, 65535u));
        break;
      }
      case 4: {
        { precise uint t = uint(min(int((a | 3u)), int((b << (u & 31))))); d += t; }
        c += c;
        break;
      }
      case 6: {
        a ^= uint(min(int((b >> (c & 31))), int((b | b))));
        [branch] if ((((a / (a | 1)) ^ a) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } else {
      [branch] if ((((id << (a & 31)) ^ typed[c & 63]) & 1) == 0) {
        { precise uint t = ((c * c) ^ uint(int(id) >> (1475946041u & 31))); b = t; }
        d += (firstbithigh((firstbitlow(a))));
      }
      c ^= id;
    }
  } else {
    [forcecase] switch ((c >> (d & 31)) & 7) {
    case 2: {
      { precise uint t = id; b += t; }
      break;
    }
    default: {
      [branch] if (((d + b) & 3) != ((uniforms[2].z - a) & 3)) {
        c = d;
        { precise uint t = array[b & 3]; a ^= t; }
        { uint t = b; b = c; c = t; }
        c += id;
      } else {
        { precise uint t = ((reversebits(uniforms[1].z)) % (uint(min(int(a), int(id))) | 2)); b ^= t; }
        v = v;
        d = max(array[id & 3], 3586376785u);
      }
      break;
    }
    case 7: {
      [forcecase] switch ((u | u) & 7) {
      default: {
        array[(u << (id & 31)) & 3] = (uint(int(a) >> (b & 31)) << (3336830516u & 31));
        break;
      }
      case 6: {
        a ^= (uint(abs(int((b << (c & 31))))));
        d ^= id;
        break;
      }
      case 3: {
        a += uint(int(array[b & 3]) >> ((d << (c & 31)) & 31));
        v ^= (max(uniforms[2].z, 1897511206u) ^ 1013946802u);
        break;
      }
      case 7: {
        b += typed[(int(uniforms[2].z) >= int(a) ? a : c) & 63];
        { precise uint t = (((id & 7) < 2 ? d : c) | 65u); a = t; }
        break;
      }
      case 2: {
        [branch] if (source[b % 42].x < id) { d += d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[array[v & 3] & 3] = ((b | d) + b);
        break;
      }
      case 0: {
        { precise uint t = ((a - 2607513267u) - (uniforms[0].z + 4294967280u)); a += t; }
        { precise uint t = uint(int((float(int(uniforms[0].z)) + float(a)))); b = t; }
        break;
      }
      }
      break;
    }
    case 5: {
      [branch] if (int((u & u)) < int(u)) { { precise uint t = min(max(b, b), (firstbithigh(a))); d += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(uniforms[2].z) >= int((u - 7u))) {
        d ^= u;
        b ^= (typed[id & 63] % ((d ^ b) | 2));
        b ^= ((b * a) >> (a & 31));
      } else {
        v += typed[(v + u) & 63];
      }
      break;
    }
    case 3: {
      [branch] if (int(d) >= int((d % (2u | 2)))) {
        d ^= uint(int(a) >> (d & 31));
        { uint t = c; c = d; d = t; }
      } else {
        a ^= uint(max(int((uint(abs(int(d))))), int((id ^ 2328445224u))));
        a ^= d;
      }
      break;
    }
    case 1: {
      { precise uint t = (u << ((id / (c | 1)) & 31)); c = t; }
      u ^= v;
      break;
    }
    }
    array[array[id & 3] & 3] = c;
    d += min((b >> (3736389625u & 31)), (id - a));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((id & 7) < 4) { { uint t = c; c = a; a = t; } continue; }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { precise uint t = min((uint(abs(int(id)))), (int(i0) < int(c) ? a : id)); d ^= t; }
    [branch] if (int((u / (1418739718u | 1))) >= int((i0 & i0))) { continue; }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (int((a ^ c)) < int(d)) { b += (b & ((id & 7) < 5 ? i1 : b)); break; }
      [branch] if (d >= (id << (a & 31))) {
        b ^= (firstbithigh((countbits(a))));
        [branch] if (((i1 % (i1 | 2)) & 3) != ((i0 % (u | 2)) & 3)) { { precise uint t = ((-a) + uint(int(0.5))); b ^= t; } break; }
        v ^= u;
        b += (array[c & 3] < c ? typed[c & 63] : array[b & 3]);
      } else {
        c = ((b + b) / (7u | 1));
        [branch] if (typed[id & 63] >= (u | 1639452420u)) { break; }
        { uint t = d; d = a; a = t; }
      }
    } }
    [branch] if (((v ^ (v & 5u)) & 1) == 0) {
      a += raw.Load(((reversebits(u)) & 63) * 4);
      [forcecase] switch (source[c % 42].z & 7) {
      case 0: {
        b ^= (reversebits(max(c, id)));
        c ^= (b & 2263100567u);
        break;
      }
      default: {
        { precise uint t = ((id * 2147483647u) >> ((c & 3802258177u) & 31)); d = t; }
        break;
      }
      case 6: {
        array[array[c & 3] & 3] = id;
        break;
      }
      case 1: {
        c = (countbits((id * b)));
        a += b;
        break;
      }
      }
    }
  } }
  [branch] if ((id & 7) < 4) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch (u & 7) {
  case 4:
  case 7: {
    b = ((b * c) * 4294967295u);
    [branch] if ((firstbithigh(a)) >= (d >= u ? d : v)) {
      b = d;
      array[min(d, 1655665096u) & 3] = (firstbitlow((firstbithigh(uniforms[1].z))));
      [branch] if (((u >> (uniforms[0].z & 31)) & 3) != ((v ^ 907486022u) & 3)) {
        a += ((b / (d | 1)) - (countbits(id)));
        a += (d << (b & 31));
      }
    }
    break;
  }
  default: {
    [branch] if (((b ^ (b | id)) & 1) == 0) {
      c ^= (b / (1u | 1));
      c = ((c << (2147483647u & 31)) / (3245694757u | 1));
    }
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
