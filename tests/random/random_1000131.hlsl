cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((uint(abs(int(b))))) >= int((a * c))) {
      [branch] if ((id & 7) < 1) { continue; }
      array[(c >> (a & 31)) & 3] = (countbits(max(c, u)));
    }
    [branch] if (int((id * c)) < int(b)) {
      a = i0;
      u = (((i0 / (u | 1)) & 3) != (u & 3) ? (v / (v | 1)) : (countbits(uniforms[2].z)));
      [branch] if ((id & 7) < 3) {
        a = ((b >> (c & 31)) % (3718550384u | 2));
        [branch] if (((uniforms[i0 & 3].w ^ min(i0, v)) & 1) == 0) { a ^= ((u >> (u & 31)) & 1108044189u); break; }
        b ^= (int(array[i0 & 3]) >= int((d >> (183045561u & 31))) ? (a + b) : (a & 3561261318u));
        [branch] if ((id >> (a & 31)) < uint(min(int(u), int(b)))) { a ^= ((a >> (3824540144u & 31)) + (b >> (a & 31))); break; }
      }
      [branch] if (int(d) < int(array[c & 3])) { a = (uint(min(int(a), int(4003123459u))) / ((c ^ 255u) | 1)); break; }
    } else {
      a ^= ((i0 + b) + uint(max(int(id), int(2u))));
    }
  } }
  c += ((b - uniforms[3].z) << (uint(max(int(u), int(v))) & 31));
  [branch] if (((u ^ u) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((a / (4294967295u | 1)) >= (((d ^ u) & 1) == 0 ? c : a)) {
        c += (c / ((a & c) | 1));
        b = uint(max(int(max(id, 295387725u)), int(b)));
      } else {
        array[(id % (0u | 2)) & 3] = (id >> (uint(max(int(c), int(292220404u))) & 31));
        { uint old; InterlockedMin(slots[id], b, old); c ^= old; }
        c ^= ((id % (1544812798u | 2)) >> (144759962u & 31));
        b += max((id % (id | 2)), (b >> (d & 31)));
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c ^= c;
        b = uint(int((((b ^ b) & 1) == 0 ? uniforms[3].z : i0)) >> (c & 31));
      } }
      [branch] if (int(id) >= int((id | d))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    [forcecase] switch (((u & 3) != (v & 3) ? v : u) & 7) {
    case 7: {
      [branch] if (int((firstbitlow(uniforms[2].z))) >= int(uint(max(int(c), int(uniforms[0].z))))) {
        v ^= (min(uniforms[0].z, uniforms[0].z) * (v - v));
        b += (~array[a & 3]);
      } else {
        array[(int(a) >= int(id) ? id : u) & 3] = d;
        a ^= uint(max(int((d / (929120001u | 1))), int(array[b & 3])));
        v = (u << ((uniforms[2].z < u ? uniforms[0].z : v) & 31));
      }
      break;
    }
    case 6: {
      [branch] if ((d & 3) != (uint(int(d) >> (1726307952u & 31)) & 3)) {
        b = min(b, array[c & 3]);
        d ^= c;
        d = min((((d ^ d) & 1) == 0 ? uniforms[2].z : d), (u >> (4294967295u & 31)));
        d = (max(a, v) / (16777215u | 1));
      } else {
        a ^= uint(min(int(min(d, c)), int(((id & 7) < 5 ? a : a))));
        b ^= uint(max(int((a / (16777215u | 1))), int(uint(int(id) >> (68882142u & 31)))));
        array[b & 3] = min((u & b), (uniforms[3].z >> (a & 31)));
        u = v;
      }
      break;
    }
    }
    [branch] if ((b & 3) != (((id & 7) < 3 ? id : id) & 3)) {
      [branch] if (((uint(max(int(a), int(189257182u))) ^ (c ^ 491279241u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      [branch] if (((c >> (3982233445u & 31)) & 3) != ((reversebits(id)) & 3)) {
        b = id;
        d += uniforms[0].z;
      } else {
        v = uint(int((uniforms[2].z >= v ? uniforms[0].z : u)) >> (2842191393u & 31));
        c += (a >> (2147483647u & 31));
        c = ((uniforms[1].z & 3u) % (1801623476u | 2));
        d += max((d % (2155841746u | 2)), (b + b));
      }
      [branch] if (int(min(id, u)) < int((id << (3730540564u & 31)))) {
        v = (int(uint(int(u) >> (717652985u & 31))) >= int((v * u)) ? (uniforms[3].z % (16777215u | 2)) : uint(int(uniforms[3].z) >> (u & 31)));
        b ^= (firstbitlow((id >= u ? a : b)));
        b = (int((countbits(d))) >= int((u * 1898133234u)) ? uint(min(int(u), int(819583491u))) : a);
      } else {
        a ^= (uint(abs(int((c + 65u)))));
        a += (int(((b & 3) != (c & 3) ? a : v)) < int((d << (1u & 31))) ? uint(max(int(b), int(id))) : (c & 1532501739u));
      }
      { uint t = d; d = a; a = t; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b = (int((id >> (d & 31))) >= int((a >> (d & 31))) ? max(b, b) : uniforms[a & 3].w);
        [branch] if (int(uint(min(int(id), int(2147483648u)))) >= int((countbits(d)))) { discard; }
        { uint t = b; b = d; d = t; }
      } }
    }
    a = c;
  } else {
    [branch] if (int((u & 7u)) >= int(uniforms[v & 3].w)) {
      v += ((uniforms[1].z & 2257013223u) | v);
    } else {
      a ^= array[(int(v) < int(d) ? c : uniforms[3].z) & 3];
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d += array[(reversebits(d)) & 3];
        c ^= u;
        v ^= max((u + i0), (v * uniforms[3].z));
      } }
      u += u;
      { uint t = d; d = b; b = t; }
    }
    v += uniforms[v & 3].w;
  }
  b = array[b & 3];
  [branch] if (int(uint(int(id) >> (3484446193u & 31))) >= int(min(c, 255u))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a += (min(b, 500006049u) | c);
        v += (((uint(min(int(u), int(2143480198u))) ^ uint(int(u) >> (i0 & 31))) & 1) == 0 ? i1 : (uniforms[3].z / (u | 1)));
        [branch] if (((u % (1794899878u | 2)) & 3) != (id & 3)) { { uint old; InterlockedAnd(slots[id], (a << (2u & 31)), old); c ^= old; } continue; }
      } }
      [branch] if (id < (a << (d & 31))) { b += ((d & c) % ((b >= d ? u : id) | 2)); break; }
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      c = uint(int((id / (b | 1))) >> (d & 31));
      a = (b & uint(int(c) >> (c & 31)));
      [branch] if ((((a * 0u) ^ uint(max(int(a), int(0u)))) & 1) == 0) { d = (countbits((b % (861788172u | 2)))); break; }
      { uint old; InterlockedMin(slots[id], uint(min(int(a), int(c))), old); a ^= old; }
    } }
    [branch] if (uniforms[uniforms[2].z & 3].w >= uniforms[u & 3].w) {
      [branch] if (int(v) >= int((id % (2u | 2)))) {
        a += d;
      }
      [branch] if (int((((c ^ b) & 1) == 0 ? uniforms[0].z : d)) >= int(max(v, d))) {
        v = v;
        array[uint(int(d) >> (1768348273u & 31)) & 3] = (b >= b ? (c / (a | 1)) : c);
      } else {
        u ^= (countbits(uniforms[0].z));
      }
    }
    v += max((uniforms[0].z >> (3660090156u & 31)), 4017620313u);
    [forcecase] switch (uint(min(int(a), int(c))) & 7) {
    case 7: {
      [branch] if ((id & 7) < 5) {
        d += max(uint(max(int(id), int(b))), 2669827739u);
        c += (reversebits(uint(min(int(v), int(d)))));
      }
      break;
    }
    default: {
      d += ((v << (id & 31)) / ((a * d) | 1));
      break;
    }
    case 1: {
      a ^= (id - 3702911202u);
      break;
    }
    case 4: {
      u ^= (u + u);
      b ^= uint(min(int((reversebits(u))), int(2147483647u)));
      break;
    }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { uint t = c; c = d; d = t; }
    [branch] if (int((a % (u | 2))) < int((countbits(id)))) { break; }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      u = (uniforms[uniforms[2].z & 3].w | i1);
      [branch] if (((b ^ (c - a)) & 1) == 0) {
        b ^= (uint(abs(int(array[d & 3]))));
        [branch] if (int((d | 1u)) < int(min(a, 53688414u))) { c = (uint(abs(int((d ^ 7u))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = uint(max(int((uint(abs(int(uniforms[2].z))))), int(3721075557u)));
      }
      array[c & 3] = d;
    } }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [forcecase] switch ((d * b) & 7) {
      case 3: {
        a = c;
        d += ((d >> (2585429119u & 31)) < i1 ? ((id & 7) < 5 ? u : b) : (v << (64u & 31)));
        break;
      }
      case 2: {
        v += (i0 % (2547775073u | 2));
        [branch] if ((id & 7) < 1) { break; }
        break;
      }
      case 1: {
        [branch] if ((firstbitlow(c)) < (b >> (id & 31))) { b ^= ((i0 + b) - 4205894832u); discard; }
        array[d & 3] = uint(min(int((b / (v | 1))), int(641u)));
        break;
      }
      default: {
        { uint t = c; c = b; b = t; }
        u += ((uniforms[3].z - 884898452u) | 2438095539u);
        break;
      }
      }
    } }
  } }
  [forcecase] switch ((d | 3522044970u) & 7) {
  case 2: {
    u = uniforms[3].z;
    array[min(a, 31u) & 3] = ((firstbitlow(d)) * (reversebits(c)));
    break;
  }
  case 4: {
    b += ((reversebits(b)) << (4294967295u & 31));
    d ^= array[uint(min(int(c), int(d))) & 3];
    break;
  }
  case 1: {
    [forcecase] switch (min(v, uniforms[3].z) & 7) {
    case 4: {
      d = id;
      v ^= (uint(min(int(v), int(uniforms[1].z))) << (7u & 31));
      break;
    }
    case 2: {
      u = (uniforms[uniforms[1].z & 3].w >= min(v, v) ? (u % (uniforms[1].z | 2)) : v);
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b += c;
      } }
      a ^= c;
      break;
    }
    default: {
      [branch] if (((uniforms[uniforms[3].z & 3].w ^ (~uniforms[1].z)) & 1) == 0) { discard; }
      d ^= ((b ^ a) % (1828290249u | 2));
      break;
    }
    case 3: {
      [branch] if ((((c ^ 64u) ^ a) & 1) == 0) {
        u ^= uniforms[2].z;
      }
      break;
    }
    }
    b += (uint(int(id) >> (814668683u & 31)) << (id & 31));
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v += u;
      [branch] if ((firstbitlow(b)) < uint(max(int(d), int(c)))) { d ^= max((b - 3071691603u), 2u); continue; }
      [branch] if (int((-id)) >= int((c << (b & 31)))) { break; }
      [forcecase] switch ((-u) & 7) {
      case 4: {
        array[array[b & 3] & 3] = (min(b, d) << (4294967295u & 31));
        [branch] if (uint(min(int(c), int(b))) >= min(b, 3703943824u)) { u = (firstbithigh(uniforms[3].z)); break; }
        break;
      }
      default: {
        { uint old; InterlockedOr(slots[id], c, old); b ^= old; }
        { uint t = a; a = d; d = t; }
        break;
      }
      case 1:
      case 7: {
        c = ((a & d) | 32u);
        { uint t = c; c = b; b = t; }
        break;
      }
      case 5: {
        d ^= id;
        break;
      }
      }
    } }
    v = uniforms[3].z;
    break;
  }
  case 5: {
    c += (array[a & 3] - 3u);
    break;
  }
  default: {
    d = array[d & 3];
    [forcecase] switch (a & 7) {
    case 1: {
      [branch] if (int(min(uniforms[2].z, 3186228911u)) < int((u << (65u & 31)))) { u = u; discard; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d += (id << (64u & 31));
        [branch] if ((v / (u | 1)) < uint(int(uniforms[3].z) >> (i0 & 31))) { break; }
        [branch] if ((v << (uniforms[3].z & 31)) >= (u ^ i0)) { break; }
        { uint t = a; a = d; d = t; }
      } }
      break;
    }
    case 5:
    case 4: {
      [branch] if (uint(int(uniforms[0].z) >> (16777215u & 31)) >= v) {
        [branch] if ((id & 7) < 2) { { uint t = b; b = a; a = t; } discard; }
        a ^= a;
        v = (uniforms[uniforms[0].z & 3].w << (uniforms[u & 3].w & 31));
        u = uint(min(int(u), int(uint(max(int(u), int(u))))));
      } else {
        array[(int(b) >= int(d) ? v : id) & 3] = ((u | 1196800568u) * 3683430827u);
        a += ((((b ^ a) & 1) == 0 ? b : a) ^ 185827716u);
      }
      break;
    }
    default: {
      [forcecase] switch (array[id & 3] & 7) {
      case 6: {
        array[(b & d) & 3] = (int(uint(int(u) >> (c & 31))) >= int((a * 5u)) ? (d - 3843011776u) : (uniforms[0].z * d));
        break;
      }
      case 2: {
        b = (firstbithigh((b >> (1130696367u & 31))));
        break;
      }
      }
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (((id << (3785471129u & 31)) & 3) != ((a / (id | 1)) & 3)) { c += ((a ^ 16u) >> (65u & 31)); continue; }
        { uint old; InterlockedAnd(slots[id], array[b & 3], old); a ^= old; }
        b += (((d & 3) != (a & 3) ? c : c) | 2256592802u);
        d = uniforms[(~c) & 3].w;
      } }
      [forcecase] switch (uniforms[0].z & 7) {
      default: {
        c = ((id / (a | 1)) >= b ? uint(int(id) >> (id & 31)) : (d * a));
        a += c;
        break;
      }
      case 5:
      case 3: {
        array[uint(int(u) >> (2414875337u & 31)) & 3] = min(((b & 3) != (d & 3) ? c : a), min(id, b));
        u = uint(min(int(uint(min(int(uniforms[3].z), int(3299112777u)))), int((uniforms[2].z >> (3938413445u & 31)))));
        break;
      }
      case 7: {
        b += (uniforms[uniforms[2].z & 3].w - 31687692u);
        d = ((c * 4294967280u) >> (32u & 31));
        break;
      }
      case 1:
      case 2: {
        c = ((id & 7) < 1 ? c : max(b, 150141314u));
        c = uint(min(int(uniforms[b & 3].w), int(array[c & 3])));
        break;
      }
      }
      break;
    }
    case 0: {
      [branch] if (uint(int(v) >> (uniforms[1].z & 31)) < uniforms[uniforms[2].z & 3].w) {
        a ^= b;
        v ^= (v & 1292879218u);
        array[(-b) & 3] = a;
        d += (max(d, 32u) >> (2925663402u & 31));
      } else {
        v += uniforms[0].z;
        array[(d - 333242708u) & 3] = d;
        u ^= ((u ^ 31u) % ((v - 65535u) | 2));
        array[(d - 2423354791u) & 3] = max(array[c & 3], 2470925175u);
      }
      break;
    }
    }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += ((b / (16777215u | 1)) % (32u | 2));
  [forcecase] switch ((c ^ c) & 7) {
  case 4: {
    v ^= u;
    break;
  }
  default: {
    a += ((c / (307296349u | 1)) * (id - 16u));
    [branch] if (((countbits(a)) & 3) != (min(d, id) & 3)) { u ^= uint(max(int(uniforms[1].z), int(min(u, uniforms[0].z)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 7:
  case 5: {
    [forcecase] switch ((countbits(uniforms[2].z)) & 7) {
    case 0: {
      a += c;
      break;
    }
    default: {
      [forcecase] switch (u & 7) {
      case 6:
      case 5: {
        b ^= uniforms[uint(max(int(d), int(id))) & 3].w;
        d += array[v & 3];
        break;
      }
      case 3: {
        d ^= v;
        break;
      }
      case 7: {
        c ^= (firstbithigh(a));
        b ^= b;
        break;
      }
      }
      b += (array[a & 3] % (2799316803u | 2));
      break;
    }
    case 2: {
      [branch] if ((((uniforms[3].z << (4294967280u & 31)) ^ uint(min(int(uniforms[0].z), int(2064963459u)))) & 1) == 0) {
        u = ((-uniforms[2].z) - (v - 1429220291u));
        d ^= d;
        c = uint(max(int(uint(max(int(c), int(31u)))), int(u)));
      } else {
        d += ((c ^ v) | uint(min(int(id), int(b))));
        b += ((u ^ 4012232670u) - (firstbitlow(id)));
      }
      { uint t = a; a = d; d = t; }
      break;
    }
    case 1: {
      [forcecase] switch (array[d & 3] & 7) {
      case 5: {
        u ^= u;
        break;
      }
      default: {
        b ^= max((a / (2031830144u | 1)), 3866170334u);
        b += (countbits((b | 1u)));
        break;
      }
      case 4:
      case 6: {
        { uint t = b; b = d; d = t; }
        c ^= (array[a & 3] >> ((d << (255u & 31)) & 31));
        break;
      }
      case 7: {
        c += uniforms[0].z;
        break;
      }
      case 1: {
        a += uint(min(int(uint(int(a) >> (id & 31))), int(2u)));
        u += ((-v) | (v * v));
        break;
      }
      }
      break;
    }
    case 3: {
      [branch] if (uint(int(u) >> (uniforms[0].z & 31)) >= v) {
        b += ((c / (c | 1)) - 818090628u);
        a = a;
        a = uniforms[array[id & 3] & 3].w;
      } else {
        { uint t = a; a = d; d = t; }
        a += ((b % (1868197275u | 2)) % (3u | 2));
      }
      break;
    }
    }
    [branch] if ((id & 7) < 1) {
      u ^= v;
      v ^= ((u & 3283169580u) % ((u >> (65535u & 31)) | 2));
      b += ((int(c) < int(id) ? b : b) | d);
    } else {
      d += (reversebits((c * uniforms[2].z)));
      array[b & 3] = a;
    }
    break;
  }
  case 2: {
    [branch] if (((u >> (11824306u & 31)) & 3) != ((uniforms[1].z >= v ? v : v) & 3)) {
      array[(countbits(d)) & 3] = ((d + d) << (4294967295u & 31));
    }
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      d += max(v, 3856506848u);
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a = (uint(int(u) >> (b & 31)) | (b & v));
        b = (uint(abs(int((d >= b ? d : a)))));
      } }
    } }
    break;
  }
  }
  [branch] if (int((v % (2047644305u | 2))) < int(v)) {
    [branch] if (min(a, 4290284331u) < d) {
      [branch] if (int((d << (3069278878u & 31))) >= int((b << (2u & 31)))) {
        b = max((((d ^ b) & 1) == 0 ? b : c), (d * d));
        [branch] if ((((v * 2710953957u) ^ (v & 3761696477u)) & 1) == 0) { u += (uint(min(int(u), int(v))) << (1817177080u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= (d - (a + 2147483647u));
      } else {
        c += b;
        v = max((u / (u | 1)), max(u, u));
        u = ((v & v) & (uniforms[2].z << (64u & 31)));
        u = ((u * uniforms[0].z) - uniforms[1].z);
      }
    }
    u = uint(max(int((uniforms[1].z & 2020926649u)), int(1070691818u)));
    c += (((id & 7) < 2 ? b : c) & 32u);
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d ^= c;
      { uint t = b; b = c; c = t; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u ^= (uint(max(int(i0), int(uniforms[2].z))) ^ u);
        c ^= uint(int((b / (id | 1))) >> (623670444u & 31));
        [branch] if (((uint(min(int(v), int(d))) ^ (a / (16777215u | 1))) & 1) == 0) { break; }
        v += i1;
      } }
      v ^= v;
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      a = c;
      v += uint(int(uniforms[uniforms[2].z & 3].w) >> ((uniforms[2].z & 5u) & 31));
      [branch] if (int((uniforms[0].z * 596466576u)) < int(a)) { continue; }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((u + 3388439551u) & 3) != ((i0 - v) & 3)) { array[(c % (id | 2)) & 3] = ((id << (2147483647u & 31)) - (id % (3529842349u | 2))); break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v += min(v, 4294967295u);
  v = uniforms[(firstbitlow(uniforms[3].z)) & 3].w;
  c ^= (min(u, 387839534u) - (c | a));
  u = max((~uniforms[0].z), 16777215u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[1].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 88;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
