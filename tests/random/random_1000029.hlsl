cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (max(a, b) & 7) {
  case 5: {
    b += b;
    c += (uniforms[d & 3].w ^ (b ^ 16u));
    break;
  }
  case 1: {
    { precise uint t = uint(int((b - d)) >> (32u & 31)); a += t; }
    [branch] if ((id & 7) < 4) {
      { precise uint t = (uint(abs(int(array[b & 3])))); d += t; }
    } else {
      [branch] if ((id & 7) < 5) {
        { precise uint t = max((uniforms[2].z - uniforms[0].z), ((id & 7) < 6 ? b : c)); c = t; }
      } else {
        b = (~uint(int(a) >> (16u & 31)));
        b += d;
      }
    }
    break;
  }
  case 0: {
    [branch] if (int((u + 16777215u)) < int(v)) {
      c += uint(min(int((c | 392900031u)), int((id | d))));
      a = max(b, 32u);
      [branch] if ((uniforms[0].z ^ 2896814566u) >= (reversebits(b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      b ^= ((int(u) < int(uniforms[3].z) ? a : c) / (255u | 1));
      c = ((a << (d & 31)) / (3169830708u | 1));
      { precise uint t = v; a += t; }
    }
    u ^= uniforms[uint(int(u) >> (4111877551u & 31)) & 3].w;
    break;
  }
  default: {
    [branch] if (int(id) < int((id * uniforms[3].z))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { precise uint t = ((a << (u & 31)) * uint(int(c) >> (i0 & 31))); a = t; }
        b = uint(min(int(uint(int(a) >> (c & 31))), int((-a))));
      } }
      [branch] if (int((u % (u | 2))) < int((u | 3630317058u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((min(c, 3521078784u) ^ u) & 1) == 0) {
        { precise uint t = (a & uint(max(int(d), int(c)))); d = t; }
        u ^= v;
      } else {
        { uint t = a; a = b; b = t; }
      }
    } else {
      [forcecase] switch (u & 7) {
      case 0:
      default: {
        a ^= c;
        { precise uint t = a; d = t; }
        break;
      }
      case 5: {
        [branch] if ((a ^ 2147483647u) < d) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((u * v)) >= int(max(u, v))) { d += max(u, 2079935298u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      [branch] if (((max(id, 16777215u) ^ b) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c = array[(uint(abs(int(d)))) & 3];
        v += uint(min(int((v + v)), int(uint(max(int(uniforms[1].z), int(uniforms[3].z))))));
        [branch] if ((v - 3509480710u) < (id * 64u)) { continue; }
      } }
    }
    break;
  }
  case 4: {
    b += id;
    [forcecase] switch ((v + v) & 7) {
    case 1: {
      array[u & 3] = uint(max(int(uint(min(int(v), int(1202359923u)))), int(60567684u)));
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = ((round(float(i0))) != ((float(a & 0xFFFF) * 0.25) + (float(b & 0xFFFF) * 0.25)) ? b : 2049995253u); b = t; }
        array[(id - d) & 3] = (~(firstbithigh(d)));
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 4) { b = (id ^ uint(min(int(a), int(2u)))); break; }
      } }
      break;
    }
    case 3: {
      [branch] if (int((uniforms[3].z - b)) >= int(d)) {
        c ^= ((firstbitlow(d)) / (id | 1));
        a = ((id / (1175025027u | 1)) / (2492494946u | 1));
      }
      break;
    }
    }
    break;
  }
  case 7: {
    [branch] if (int((a & 16u)) >= int((id | 1921137704u))) {
      u += uniforms[1].z;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[(b - id) & 3] = b;
        [branch] if (((firstbithigh(v)) & 3) != ((uniforms[1].z + 1u) & 3)) { a = b; continue; }
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d = (((u & 3) != (d & 3) ? u : b) ^ 2u);
      } }
      d += uint(max(int((c >> (v & 31))), int(1173282218u)));
    } else {
      [forcecase] switch (min(d, 1665018685u) & 7) {
      case 0: {
        d = b;
        break;
      }
      case 4: {
        array[max(d, 3485791150u) & 3] = uint(int(min(d, d)) >> ((b >> (1u & 31)) & 31));
        array[(d ^ c) & 3] = ((b >> (b & 31)) << ((id >= c ? id : id) & 31));
        break;
      }
      case 6: {
        v = (firstbithigh((u * 482064171u)));
        break;
      }
      default:
      case 5:
      case 3: {
        c ^= a;
        a ^= uint(max(int((b - 667147752u)), int(4074003920u)));
        break;
      }
      }
      [branch] if (uint(int(b) >> (c & 31)) >= (b - d)) {
        c ^= (u >> (4227022200u & 31));
      }
      array[(uniforms[3].z >> (197176354u & 31)) & 3] = array[(c - id) & 3];
    }
    break;
  }
  }
  d ^= (uint(int(uniforms[0].z) >> (217492980u & 31)) + 5u);
  [branch] if (int(id) >= int((b | 419535006u))) {
    a ^= (id & (firstbithigh(v)));
    d += ((~id) | ((id & 7) < 2 ? id : id));
    [branch] if ((id & 7) < 5) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += (i0 < a ? id : (c % (id | 2)));
        { precise uint t = uint(float(id)); d = t; }
        a += b;
        c ^= a;
      } }
      d = max((firstbithigh(b)), (firstbitlow(c)));
      d ^= max(min(a, id), (-a));
    }
  }
  [forcecase] switch ((v << (906471660u & 31)) & 7) {
  case 6: {
    d ^= a;
    break;
  }
  case 7: {
    d += d;
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c += uint(int((firstbithigh(u))) >> (i1 & 31));
        b = (uint(max(int(v), int(2628973365u))) >> (2147483647u & 31));
        d ^= (d + (a * 2203336310u));
        a ^= ((~d) + 2147483648u);
      } }
      [branch] if ((c ^ b) >= (i0 >= a ? b : id)) {
        { uint t = d; d = b; b = t; }
        [branch] if ((i0 * uniforms[1].z) >= uint(min(int(i0), int(v)))) { continue; }
        u += uint(max(int(max(u, uniforms[2].z)), int(uniforms[2].z)));
      }
      d += id;
    } }
    break;
  }
  case 2: {
    c += (d >> (id & 31));
    array[uint(max(int(b), int(id))) & 3] = ((id << (d & 31)) >> (31u & 31));
    break;
  }
  case 5: {
    [branch] if ((b | 1094275789u) < (d + 16777215u)) {
      a += (uint(abs(int(array[b & 3]))));
    } else {
      [branch] if (uint(min(int(d), int(3540327680u))) < (firstbitlow(d))) {
        array[uniforms[0].z & 3] = array[uniforms[id & 3].w & 3];
        { precise uint t = a; d += t; }
        c = uint(min(int(c), int((b / (c | 1)))));
        c += b;
      } else {
        a ^= uint(max(int((firstbitlow(c))), int(2871718257u)));
        array[a & 3] = ((uint(abs(int(d)))) - 32u);
        a = (max(d, uniforms[3].z) & (d / (a | 1)));
      }
    }
    { uint t = a; a = b; b = t; }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      b += uint(max(int(u), int((~i0))));
      [branch] if (uniforms[u & 3].w < (d - b)) {
        array[a & 3] = max((reversebits(c)), 3777376251u);
      } else {
        b = ((d >> (b & 31)) * 2603836674u);
        [branch] if (a >= c) { break; }
        d += ((reversebits(d)) % (d | 2));
        a ^= (uint(min(int(uniforms[1].z), int(id))) - (uint(abs(int(a)))));
      }
    } }
    [branch] if ((v + 4294967295u) >= (a & b)) {
      { uint t = b; b = d; d = t; }
    } else {
      array[(d | 641u) & 3] = (c << (3067591714u & 31));
      d = (uint(max(int(b), int(c))) & (a + 2147483648u));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c = id;
        [branch] if (uniforms[d & 3].w < c) { break; }
        { precise uint t = i0; d ^= t; }
        v += uint(int((uniforms[2].z * i0)) >> (v & 31));
      } }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { precise uint t = (~a); d = t; }
    array[b & 3] = uint(max(int((v ^ 3694255908u)), int(2307563161u)));
    [branch] if ((b << (b & 31)) >= (countbits(id))) { { precise uint t = (reversebits(array[d & 3])); a ^= t; } continue; }
    [branch] if (c >= uint(max(int(d), int(d)))) { array[array[id & 3] & 3] = array[(d % (255u | 2)) & 3]; continue; }
  } }
  { precise uint t = (countbits(uint(int(b) >> (32u & 31)))); c += t; }
  [forcecase] switch ((-d) & 7) {
  case 4: {
    [forcecase] switch (uniforms[a & 3].w & 7) {
    case 0:
    case 5: {
      a += ((a % (32u | 2)) < min(v, id) ? array[b & 3] : (a & id));
      break;
    }
    default:
    case 3:
    case 4: {
      [branch] if ((u % (u | 2)) >= (uniforms[3].z < uniforms[3].z ? v : u)) {
        [branch] if ((((c >= d ? d : c) ^ (uint(abs(int(d))))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = uint(int(uint(float(a))) >> (1297718845u & 31)); b = t; }
        a ^= uint(int((a / (a | 1))) >> (553577191u & 31));
      }
      { uint t = d; d = b; b = t; }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { uint t = b; b = c; c = t; }
        array[((c & 3) != (b & 3) ? c : v) & 3] = ((id ^ 2302989644u) << ((a + uniforms[0].z) & 31));
        d += ((u + d) >> (641u & 31));
        b ^= uint(min(int((c | c)), int(1733223382u)));
      } }
      [branch] if (d < (a | 2147483647u)) { a = (array[d & 3] | uint(min(int(b), int(0u)))); break; }
    } }
    break;
  }
  case 0:
  case 2: {
    { precise uint t = ((~b) << (c & 31)); a ^= t; }
    array[(firstbithigh(u)) & 3] = ((firstbitlow(id)) & 641u);
    break;
  }
  case 5: {
    [forcecase] switch ((firstbitlow(a)) & 7) {
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = c; c = d; d = t; }
      } }
      break;
    }
    case 7:
    case 1:
    case 3:
    case 2: {
      [branch] if ((id & 7) < 6) {
        { precise uint t = uint(int(max(d, d)) >> (272229699u & 31)); d += t; }
        b ^= id;
        b ^= ((id & 3) != ((v * b) & 3) ? (d | id) : (d % (2952333608u | 2)));
      } else {
        d = a;
      }
      break;
    }
    }
    array[((b & 3) != (id & 3) ? v : c) & 3] = max(uint(max(int(c), int(16777215u))), 990290739u);
    break;
  }
  default:
  case 7: {
    [branch] if (int((~c)) < int(d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(u) < int((u ^ uniforms[2].z))) {
      { precise uint t = max((a | v), (int(b) < int(c) ? c : d)); c += t; }
      d += (firstbitlow(uniforms[0].z));
      [branch] if ((((b >> (d & 31)) ^ (c << (255u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b += b;
    } else {
      [branch] if (((uniforms[3].z ^ (uniforms[1].z >> (u & 31))) & 1) == 0) {
        a ^= (c - 2u);
        { precise uint t = (uint(min(int(id), int(d))) * 31u); a ^= t; }
      } else {
        array[(id >> (0u & 31)) & 3] = ((a * b) >> (2178669884u & 31));
        b = ((u ^ 65u) * 597551777u);
      }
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
