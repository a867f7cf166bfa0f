cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = uint((saturate(min(asfloat(u), (float(d & 0xFFFF) * 0.25))))); d = t; }
  v = (-(v >= uniforms[3].z ? uniforms[3].z : uniforms[3].z));
  b = ((int(uniforms[1].z) < int(d) ? c : id) ^ uint(min(int(c), int(a))));
  [branch] if (uniforms[v & 3].w >= (((u ^ u) & 1) == 0 ? v : uniforms[2].z)) { c += array[uint(max(int(d), int(v))) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    b += (firstbitlow((a - 1593749293u)));
    { precise uint t = ((c | b) / (a | 1)); b += t; }
    [forcecase] switch ((u + c) & 7) {
    case 2:
    case 6: {
      [branch] if (((uint(min(int(v), int(v))) ^ uniforms[i0 & 3].w) & 1) == 0) { b ^= (c ^ raw.Load((b & 63) * 4)); break; }
      c += (reversebits(d));
      break;
    }
    case 0:
    default: {
      [branch] if ((uniforms[2].z - v) >= (reversebits(i0))) { break; }
      d ^= (int(max(c, 3453130392u)) < int((c * b)) ? d : (id + a));
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (uniforms[v & 3].w >= (firstbitlow(uniforms[0].z))) {
    b += ((id ^ c) >> (c & 31));
    [forcecase] switch (uniforms[v & 3].w & 7) {
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((((u >> (uniforms[2].z & 31)) ^ uniforms[u & 3].w) & 1) == 0) { break; }
        u = (-(v | uniforms[2].z));
        { precise uint t = uint(min(float(int(c)), (trunc((float(id) * float(int(d))))))); a = t; }
      } }
      break;
    }
    case 6: {
      [branch] if (uniforms[3].z >= uniforms[id & 3].w) {
        a ^= (id | 2729867432u);
        c = d;
        array[(d * d) & 3] = d;
        a += uniforms[1].z;
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        d = array[(u | a) & 3];
        [branch] if (uniforms[2].z < u) { continue; }
        { precise uint t = uint(saturate((min(asfloat(c), float(b)) * asfloat(b))) * 255.0); a = t; }
        { precise uint t = uint(((-1.0 * (float(a & 0xFFFF) * 0.25) + float(int(c))) * (float(v) * float(int(c)) + asfloat(b)))); a ^= t; }
      } }
      break;
    }
    case 3: {
      { precise uint t = uint(float(id)); b += t; }
      { precise uint t = (((-asfloat(u)) * (float(id & 0xFFFF) * 0.25)) != ((saturate((float(b & 0xFFFF) * 0.25))) + float(d)) ? b : 65535u); a += t; }
      break;
    }
    case 1: {
      c ^= min(a, (id >> (16777215u & 31)));
      break;
    }
    case 5: {
      b += ((((b | c) ^ uint(int(a) >> (1179239492u & 31))) & 1) == 0 ? raw.Load((d & 63) * 4) : (id * c));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d = (countbits(uint(int(b) >> (1907634950u & 31))));
        c ^= uint(int((c * c)) >> ((d * 2946952820u) & 31));
        a ^= (reversebits(id));
      } }
      break;
    }
    }
    [forcecase] switch ((uniforms[3].z & v) & 7) {
    default: {
      [forcecase] switch (uint(max(int(c), int(v))) & 7) {
      default: {
        [branch] if (int((v - u)) >= int((v - 796342370u))) { c ^= uint(max(int(a), int(((id & 3) != (c & 3) ? id : id)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = uint(int((max(0.5, float(id)) * float(int(a)) + (float(int(a)) - 3.25)))); a += t; }
        break;
      }
      case 1: {
        { precise uint t = (((1e30 + float(c)) + float(b)) > max((ceil(float(int(id)))), (frac(abs((float(id & 0xFFFF) * 0.25))))) ? a : 3952671783u); a ^= t; }
        break;
      }
      case 0: {
        u = (firstbithigh(uniforms[0].z));
        break;
      }
      case 2: {
        b = uint(int(max(id, 239762586u)) >> ((c | 3231637166u) & 31));
        break;
      }
      case 5: {
        { precise uint t = ((65536.0 - (trunc(float(c)))) <= (trunc(max(asfloat(c), (float(d & 0xFFFF) * 0.25)))) ? u : 4294967280u); a += t; }
        break;
      }
      case 7: {
        { precise uint t = b; a = t; }
        c = ((c / (65u | 1)) | 2338047327u);
        break;
      }
      }
      array[(id & 415940832u) & 3] = uint(min(int(id), int(2147483647u)));
      break;
    }
    case 3:
    case 6: {
      c ^= (min(a, u) - (id / (452228327u | 1)));
      [branch] if (((a & 3) != (c & 3) ? a : b) < u) { d += b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  }
  { uint t = c; c = d; d = t; }
  [forcecase] switch (id & 7) {
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (((-u) & 3) != ((a | b) & 3)) { a = uint(min(int((d | c)), int(4294967280u))); break; }
    } }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch (id & 7) {
      case 5:
      case 0: {
        v ^= v;
        array[uniforms[b & 3].w & 3] = ((id / (a | 1)) & 1989329678u);
        break;
      }
      default: {
        c = (~raw.Load((a & 63) * 4));
        [branch] if (((firstbitlow(i0)) & 3) != (u & 3)) { d = a; break; }
        break;
      }
      }
      [branch] if (int((u | v)) >= int(uint(min(int(u), int(5u))))) { continue; }
      array[array[id & 3] & 3] = ((((d ^ d) & 1) == 0 ? i0 : d) + uniforms[3].z);
      u += (i0 & 65535u);
    } }
    break;
  }
  case 4:
  case 1:
  default: {
    b += uint(max(int((reversebits(a))), int((d / (3956814932u | 1)))));
    break;
  }
  }
  [branch] if (uint(max(int(d), int(v))) < (countbits(d))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch (b & 7) {
      case 5:
      default: {
        array[uint(int(a) >> (a & 31)) & 3] = a;
        break;
      }
      case 6: {
        b ^= uint(int(raw.Load((b & 63) * 4)) >> ((d & 2u) & 31));
        break;
      }
      case 4: {
        b ^= (uint(min(int(id), int(1u))) * (int(b) >= int(id) ? b : b));
        break;
      }
      }
      [branch] if (((((b & 3) != (d & 3) ? a : a) ^ max(a, id)) & 1) == 0) { break; }
    } }
    a = ((a - id) | (b / (a | 1)));
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      u = (max(uniforms[2].z, 3243408667u) & 2663346637u);
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c += d;
      } }
    } }
  }
  [branch] if (((c / (2147483648u | 1)) & 3) != (max(b, b) & 3)) {
    [forcecase] switch ((d >> (2025314315u & 31)) & 7) {
    case 0: {
      c ^= ((v & b) ^ uint(min(int(a), int(a))));
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        d = (a + (v - id));
        b ^= max(uint(int(u) >> (34863221u & 31)), a);
        d = ((c >> (2426297301u & 31)) | 3976735142u);
      } }
      break;
    }
    case 7:
    case 5: {
      { precise uint t = uint(int(float(d))); a = t; }
      break;
    }
    default: {
      [forcecase] switch ((int(u) < int(uniforms[1].z) ? u : u) & 7) {
      case 1: {
        u += (min(u, v) << (1669526774u & 31));
        break;
      }
      case 6: {
        b += (int(b) >= int(((id & 7) < 4 ? c : b)) ? array[u & 3] : uint(max(int(b), int(v))));
        break;
      }
      case 5: {
        v ^= (int((u ^ v)) >= int((((u ^ v) & 1) == 0 ? u : u)) ? (int(u) < int(u) ? u : u) : uint(min(int(uniforms[1].z), int(1332056680u))));
        break;
      }
      }
      break;
    }
    }
    [branch] if (int((u * 65535u)) < int(uint(min(int(uniforms[1].z), int(uniforms[3].z))))) { u = (uint(abs(int((uniforms[2].z % (v | 2)))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    [forcecase] switch (array[b & 3] & 7) {
    default: {
      [forcecase] switch ((a % (2816018560u | 2)) & 7) {
      default: {
        d = b;
        a = v;
        break;
      }
      case 7: {
        d += (a % (uint(min(int(c), int(3358481396u))) | 2));
        break;
      }
      case 0: {
        a ^= u;
        b = uint(max(int(b), int((~b))));
        break;
      }
      case 6: {
        d ^= d;
        v += ((u % (uniforms[0].z | 2)) * uint(int(u) >> (v & 31)));
        break;
      }
      }
      [branch] if (int(max(d, 5u)) < int(max(id, 2962202975u))) {
        { precise uint t = (max((saturate(asfloat(uniforms[3].z))), min((float(a & 0xFFFF) * 0.25), (float(b & 0xFFFF) * 0.25))) < 3.25 ? uniforms[2].z : 4171528951u); c += t; }
        d += ((c >= id ? uniforms[0].z : a) & uniforms[1].z);
        array[uint(max(int(d), int(d))) & 3] = (a ^ 1u);
        [branch] if (uint(min(int(id), int(d))) >= uint(max(int(b), int(id)))) { c ^= ((id & 7) < 2 ? (reversebits(v)) : (id >> (id & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        u += (countbits((u | u)));
        d ^= uniforms[uniforms[3].z & 3].w;
      }
      break;
    }
    case 3: {
      { uint t = d; d = a; a = t; }
      [branch] if (int((u | u)) < int((u * 3455674327u))) {
        [branch] if ((((int(u) >= int(v) ? uniforms[0].z : u) ^ (v << (2556353825u & 31))) & 1) == 0) { d ^= max((v - c), (d * 1759955553u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = asuint(clamp(1e-3, -1e30, 1e30)); a += t; }
        d ^= min(id, (uint(abs(int(c)))));
      }
      break;
    }
    case 2: {
      [forcecase] switch ((u >> (3835763566u & 31)) & 7) {
      case 7:
      case 3: {
        [branch] if (source[c % 42].x >= (u / (id | 1))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (((asfloat(b) - (float(a & 0xFFFF) * 0.25)) - float(b)) <= asfloat(a) ? id : 65u); d = t; }
        break;
      }
      case 6:
      default:
      case 1: {
        d ^= (-id);
        [branch] if (int((d & id)) < int((reversebits(id)))) { array[(b ^ c) & 3] = (~array[a & 3]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    }
    a = d;
    [branch] if (int(v) >= int(uniforms[uniforms[2].z & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  c += ((countbits(d)) - 3030424087u);
  [forcecase] switch ((c << (d & 31)) & 7) {
  default: {
    [branch] if ((uint(int(a) >> (a & 31)) & 3) != (u & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 4:
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a += ((d | 16777215u) >> ((id / (a | 1)) & 31));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((((i0 | uniforms[0].z) ^ uniforms[uniforms[0].z & 3].w) & 1) == 0) { d = raw.Load((min(a, 3990918682u) & 63) * 4); continue; }
      } }
    } }
    [branch] if (((uint(abs(int(uniforms[2].z)))) & 3) != ((u << (4294967280u & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 5:
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      a ^= (uint(abs(int(uint(max(int(id), int(c)))))));
      [branch] if ((countbits(b)) < (id ^ 240992992u)) {
        { uint t = b; b = c; c = t; }
      } else {
        u += v;
        { precise uint t = asuint(clamp(asfloat(d), -1e30, 1e30)); c += t; }
      }
      { precise uint t = ((u % (893520114u | 2)) * 1u); b = t; }
      [branch] if (int((uint(abs(int(uniforms[3].z))))) < int((u >= uniforms[1].z ? u : u))) {
        [branch] if ((uint(min(int(uniforms[2].z), int(i0))) & 3) != (uniforms[3].z & 3)) { array[((id & 3) != (uniforms[3].z & 3) ? id : b) & 3] = ((id << (7u & 31)) % (max(c, 1009095679u) | 2)); continue; }
        { precise uint t = uint((abs((trunc(float(int(d))))))); a ^= t; }
        c ^= uint(min(int(c), int(2693702294u)));
        c = (uint(abs(int((id >> (id & 31))))));
      } else {
        { precise uint t = uint((floor((float(b) * float(d))))); d = t; }
        a += ((u < id ? a : b) >> ((a | 64u) & 31));
        { precise uint t = (a << (0u & 31)); c = t; }
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      v ^= ((firstbitlow(i0)) * uint(max(int(i0), int(255u))));
    } }
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (((id * 2147483647u) & 3) != (b & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += a;
      } }
      b += (countbits((a ^ 2842108425u)));
    } }
    b ^= (c - 4049535373u);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Hull(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += max((c * 2147483647u), 620411006u);
  d = max((int(d) < int(b) ? c : a), array[a & 3]);
  [branch] if (int((id - u)) >= int((b < id ? a : id))) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        array[(c >> (b & 31)) & 3] = uniforms[(id | 421846455u) & 3].w;
      } }
      c ^= a;
      b = (reversebits(min(b, b)));
      [branch] if ((d & b) < (c + id)) { break; }
    } }
  } else {
    { precise uint t = (a | 3612196080u); d = t; }
    [branch] if ((id & 3) != ((a << (2269383622u & 31)) & 3)) {
      c = (firstbitlow((c ^ 31u)));
      [forcecase] switch (((c & 3) != (c & 3) ? u : c) & 7) {
      case 0: {
        array[(c << (1160132981u & 31)) & 3] = (raw.Load((id & 63) * 4) << (1003307213u & 31));
        break;
      }
      case 1: {
        a = b;
        break;
      }
      case 4: {
        { precise uint t = (min((float(int(a)) - float(u)), (1e-3 - 3.25)) <= max(((float(uniforms[3].z & 0xFFFF) * 0.25) + 65536.0), (asfloat(c) * float(int(d)) + -1.0)) ? id : 255u); d ^= t; }
        break;
      }
      default: {
        array[uint(max(int(d), int(255u))) & 3] = u;
        { precise uint t = c; b += t; }
        break;
      }
      case 6: {
        u += (u % (255u | 2));
        c ^= (max(a, b) - (c << (c & 31)));
        break;
      }
      }
      a ^= uint(max(int((b ^ 4294967280u)), int(1904195755u)));
    } else {
      u += uniforms[0].z;
      [branch] if ((u & 3) != ((uniforms[0].z << (641u & 31)) & 3)) {
        [branch] if (int((-u)) < int((reversebits(v)))) { array[(a >= a ? uniforms[1].z : c) & 3] = u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        a ^= uint(max(int(uint(max(int(c), int(d)))), int((id << (2507664782u & 31)))));
        c = ((int(c) >= int(uniforms[2].z) ? u : a) * 3247122139u);
        array[(a * 1577034133u) & 3] = uint(min(int((u | 32u)), int((a % (v | 2)))));
      }
      [forcecase] switch ((firstbithigh(v)) & 7) {
      case 3: {
        { precise uint t = uint(saturate(max(-1.0, (float(a & 0xFFFF) * 0.25))) * 255.0); d ^= t; }
        break;
      }
      case 4: {
        a ^= uint(min(int((id & 517718853u)), int(3848715697u)));
        break;
      }
      case 2:
      default: {
        c ^= id;
        [branch] if (int(raw.Load((uniforms[2].z & 63) * 4)) < int((u >= uniforms[2].z ? u : v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      [branch] if (int(uniforms[uniforms[2].z & 3].w) < int((u * v))) {
        [branch] if (int(c) >= int(d)) { b += ((c | id) % (3194498595u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
  }
  [branch] if (int((u >> (v & 31))) >= int((u / (uniforms[1].z | 1)))) {
    a = b;
  } else {
    array[(int(d) >= int(c) ? id : v) & 3] = (uint(max(int(id), int(c))) - raw.Load((b & 63) * 4));
    { precise uint t = uint(int((-1.0 * max((float(u & 0xFFFF) * 0.25), asfloat(d))))); d ^= t; }
  }
  c ^= b;
  { precise uint t = ((b & 2621429321u) - 2048172570u); d ^= t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Domain(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((reversebits(u)) < (uniforms[1].z + u)) {
    [branch] if (a < a) {
      d ^= ((b << (id & 31)) ^ (firstbitlow(uniforms[0].z)));
    } else {
      { precise uint t = ((a ^ d) & 2u); a += t; }
      { precise uint t = uint(int(((float(v & 0xFFFF) * 0.25) - (float(int(c)) * float(a) + float(a))))); c += t; }
      [branch] if (((max(d, c) ^ uniforms[3].z) & 1) == 0) {
        a += source[v % 42].x;
        v ^= (v < uniforms[uniforms[3].z & 3].w ? uniforms[2].z : (countbits(uniforms[1].z)));
      } else {
        d = u;
        d ^= c;
      }
      { precise uint t = (max((abs(3.25)), (saturate((float(id & 0xFFFF) * 0.25)))) == min(max((float(uniforms[3].z & 0xFFFF) * 0.25), float(int(id))), min(65536.0, (float(d & 0xFFFF) * 0.25))) ? d : 1502435510u); a += t; }
    }
    { uint t = b; b = a; a = t; }
    [branch] if (((uniforms[3].z ^ source[u % 42].x) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if ((d + 2u) < (reversebits(c))) { { precise uint t = uint(max((float(int(v)) * (float(d & 0xFFFF) * 0.25) + (abs(asfloat(i0)))), ((65536.0 * float(d) + float(a)) * max(float(c), float(int(a)))))); b ^= t; } break; }
        array[max(a, c) & 3] = (d >> ((c >= u ? v : id) & 31));
      } }
      [branch] if (int(uint(max(int(v), int(u)))) < int(v)) {
        { uint t = b; b = d; d = t; }
      } else {
        c += (max(u, d) ^ (c * 2981504833u));
        { uint t = c; c = a; a = t; }
        c ^= array[v & 3];
        { precise uint t = uint(int(float(int(b)))); b = t; }
      }
      d ^= (-(id | 1861097394u));
    }
    [branch] if ((uniforms[1].z * 3741637122u) < (u + u)) {
      [branch] if ((((u % (v | 2)) ^ v) & 1) == 0) {
        { uint t = d; d = b; b = t; }
        { precise uint t = uint((asfloat(b) * (trunc((float(u & 0xFFFF) * 0.25))))); d += t; }
        c ^= d;
        c = id;
      }
      b ^= (typed[id & 63] >> ((id % (65535u | 2)) & 31));
      [branch] if ((uniforms[2].z % (uniforms[3].z | 2)) < uniforms[1].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((((u - id) ^ (c < v ? u : uniforms[1].z)) & 1) == 0) {
        d = array[(a - u) & 3];
        u = v;
        { uint t = d; d = c; c = t; }
      } else {
        { precise uint t = uint(min(int(d), int((a / (v | 1))))); a ^= t; }
        d += typed[(countbits(d)) & 63];
        [branch] if (int((uniforms[0].z * u)) >= int((~v))) { b ^= a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c = (uint(abs(int((id | 2147483647u)))));
      }
    } else {
      [forcecase] switch ((id - id) & 7) {
      case 4: {
        a = (countbits(max(a, b)));
        c ^= v;
        break;
      }
      case 5:
      case 2: {
        d = ((-id) << (d & 31));
        { precise uint t = uint(int((abs((round(2.5e9)))))); b = t; }
        break;
      }
      case 0:
      case 1: {
        a ^= ((int(id) >= int(a) ? id : c) | 1510712014u);
        { precise uint t = c; c += t; }
        break;
      }
      }
      d += c;
      u ^= ((uniforms[2].z ^ 1u) - uniforms[u & 3].w);
    }
  } else {
    [branch] if (((b | b) & 3) != (uint(int(d) >> (u & 31)) & 3)) {
      b = uint(int(uint(int(d) >> (a & 31))) >> ((c & 3876783382u) & 31));
    }
    d += ((u + b) | array[id & 3]);
    c += source[(b * 1927994719u) % 42].x;
    array[(v % (d | 2)) & 3] = (((b - a) & 3) != (b & 3) ? (int(d) < int(id) ? d : v) : (b >> (c & 31)));
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    array[(id * b) & 3] = source[id % 42].y;
  } }
  array[max(a, 950539611u) & 3] = typed[typed[id & 63] & 63];
  { precise uint t = (firstbitlow(id)); c ^= t; }
  [branch] if (int((reversebits(v))) >= int(u)) {
    b += (min(id, 2996620034u) << ((b - id) & 31));
    array[id & 3] = raw.Load(((c << (a & 31)) & 63) * 4);
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((~d) < (b ^ 2397766844u)) {
        [branch] if ((a | b) >= (b + d)) { continue; }
        d += uint(int((id / (c | 1))) >> ((c % (a | 2)) & 31));
        { uint t = d; d = a; a = t; }
      } else {
        { uint t = c; c = a; a = t; }
        v ^= uniforms[(uniforms[2].z | i0) & 3].w;
        [branch] if (int(u) < int((v & 1472505924u))) { break; }
      }
      d ^= raw.Load((max(a, c) & 63) * 4);
      [branch] if (int((int(id) >= int(c) ? a : id)) >= int((int(i0) >= int(a) ? c : a))) {
        { precise uint t = (array[d & 3] + 637783300u); c ^= t; }
        b ^= typed[uint(max(int(a), int(d))) & 63];
        { uint t = d; d = a; a = t; }
        { uint t = d; d = b; b = t; }
      }
    } }
    c = uint(min(int(uniforms[c & 3].w), int(b)));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
struct Control { float4 position : POSITION; uint4 values : VALUES; };
Control vs(uint vertex : SV_VertexID) {
  Control output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; uint4 mixed : MIXED; };
Patch Constants(InputPatch<Control, 3> points, uint patch : SV_PrimitiveID) {
  Patch output = {{1, 1, 1}, 1, points[0].values + points[1].values.yzwx * 3u + (points[2].values ^ patch)};
  return output;
}
[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("Constants")]
Control hs(InputPatch<Control, 3> points, uint corner : SV_OutputControlPointID) {
  Control output = points[corner];
  output.values ^= Hull((output.values.x + corner) % 42);
  return output;
}
[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  Varyings output;
  output.position = points[0].position * weights.x + points[1].position * weights.y +
                    points[2].position * weights.z;
  output.values = (points[1].values ^ patch.mixed) + Domain(patch.mixed.y % 42);
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
