// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 1) { b ^= (uint(int(a) >> (uniforms[0].z & 31)) + uint(min(int(v), int(2755487172u)))); discard; }
  c += uint(min(int((u % (2147483647u | 2))), int((int(c) >= int(d) ? d : a))));
  a = (array[b & 3] / (uint(min(int(u), int(u))) | 1));
  [branch] if (int((a << (a & 31))) >= int((((u ^ b) & 1) == 0 ? c : d))) {
    [branch] if (int((v * u)) >= int((u >> (u & 31)))) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c ^= uint(min(int((c & u)), int((b >= v ? b : c))));
        array[(d >> (1772222183u & 31)) & 3] = (uint(max(int(b), int(233260258u))) ^ 2844567900u);
        v += max(v, (u | 1209335248u));
        { uint t = c; c = b; b = t; }
      } }
    } else {
      [branch] if ((((v / (1u | 1)) ^ ((v & 3) != (v & 3) ? v : uniforms[1].z)) & 1) == 0) {
        v ^= (reversebits(max(uniforms[3].z, uniforms[3].z)));
        { uint old; InterlockedExchange(slots[id], b, old); c ^= old; }
        [branch] if (min(id, 2847520830u) >= uint(max(int(id), int(1565529271u)))) { u ^= (uniforms[uniforms[1].z & 3].w * 31u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        b ^= (uint(min(int(id), int(2613107333u))) << ((countbits(c)) & 31));
      }
      d ^= ((u / (3216875327u | 1)) & a);
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b += v;
        d = ((d + 890742730u) & max(b, 1364411086u));
        u ^= uniforms[3].z;
        b = max((id - b), min(a, 4294967280u));
      } }
    }
  }
  u = u;
  u += ((((reversebits(uniforms[1].z)) ^ (-uniforms[0].z)) & 1) == 0 ? (uniforms[2].z % (v | 2)) : min(uniforms[1].z, 953498065u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((d % (7u | 2)) >= id) {
    u += uniforms[(v ^ 641u) & 3].w;
    [branch] if (int((u % (1370307715u | 2))) < int(min(u, 31u))) {
      v ^= max(uniforms[0].z, uint(max(int(v), int(v))));
      [branch] if ((v - v) >= uint(min(int(u), int(3487888602u)))) { c = ((c * b) | 1681282386u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } else {
    v ^= uniforms[2].z;
  }
  b = ((c << (id & 31)) & (d << (v & 31)));
  [branch] if (int(d) < int(d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int((b ^ 1422435299u)) < int(max(a, 0u))) {
    [branch] if (int(u) < int((u + uniforms[3].z))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c ^= ((c % (id | 2)) & (c | 3292781752u));
        [branch] if ((firstbithigh(id)) >= (c << (641u & 31))) { array[(b / (b | 1)) & 3] = id; break; }
      } }
      [branch] if ((u >= v ? uniforms[3].z : u) >= (v >> (uniforms[2].z & 31))) {
        u ^= uint(min(int(min(v, v)), int(uint(min(int(uniforms[2].z), int(65u))))));
        c += b;
      } else {
        u += ((v + 518384522u) ^ (~u));
        b += (uint(min(int(uniforms[3].z), int(a))) * min(a, u));
      }
    } else {
      v ^= u;
      a ^= (v + (a << (d & 31)));
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Hull(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((uniforms[3].z >> (uniforms[0].z & 31))) < int(max(uniforms[1].z, v))) {
    [forcecase] switch ((uniforms[0].z < v ? v : v) & 7) {
    case 0: {
      [branch] if (int(uniforms[v & 3].w) >= int((uniforms[0].z | uniforms[0].z))) {
        c ^= max(min(id, id), (firstbithigh(id)));
        array[(id | 2842098299u) & 3] = (a % (a | 2));
      } else {
        array[uniforms[d & 3].w & 3] = (d / (u | 1));
        d = uint(min(int((a & 2048135890u)), int(3309460008u)));
        a = uint(min(int(max(a, 2147483647u)), int((uint(abs(int(id)))))));
      }
      [forcecase] switch ((uniforms[3].z >> (1595690079u & 31)) & 7) {
      case 4:
      case 5: {
        array[(b * id) & 3] = array[(a / (v | 1)) & 3];
        break;
      }
      default: {
        b ^= id;
        break;
      }
      }
      break;
    }
    case 5: {
      [branch] if ((id & 7) < 4) {
        c += uint(int((-a)) >> (5u & 31));
      } else {
        d ^= b;
        a += ((a >= b ? u : b) + (a / (d | 1)));
      }
      a += d;
      break;
    }
    case 2: {
      d = c;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a = array[(int(c) >= int(v) ? a : a) & 3];
      } }
      break;
    }
    case 3: {
      [branch] if ((c & 3) != (array[d & 3] & 3)) {
        v ^= uniforms[0].z;
        b += ((d >= v ? c : u) % (uniforms[uniforms[3].z & 3].w | 2));
        v = u;
        array[(id * v) & 3] = (max(c, 1320667839u) & max(b, id));
      } else {
        v = (uniforms[2].z & (v >> (v & 31)));
        u ^= (u / ((u | v) | 1));
        v = (firstbitlow((firstbithigh(v))));
        d += (firstbithigh((c | 7u)));
      }
      break;
    }
    }
  } else {
    [branch] if (((int(uniforms[0].z) < int(id) ? id : d) & 3) != (id & 3)) {
      v += uint(min(int((u | uniforms[1].z)), int(3905995291u)));
      b ^= d;
      u ^= uniforms[1].z;
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v ^= ((uniforms[0].z >= uniforms[1].z ? v : i0) * uniforms[i0 & 3].w);
        { uint t = d; d = c; c = t; }
        d = u;
      } }
      v += ((uniforms[1].z << (4000135721u & 31)) >= (countbits(uniforms[1].z)) ? (uint(abs(int(v)))) : (v | 65u));
      u += ((u ^ v) ^ v);
      [branch] if ((d & 3) != (id & 3)) {
        a += uint(max(int((u & a)), int((v << (2147483647u & 31)))));
        d ^= uniforms[uint(int(id) >> (d & 31)) & 3].w;
        array[uint(min(int(id), int(a))) & 3] = (~(uint(abs(int(a)))));
        array[uniforms[u & 3].w & 3] = array[id & 3];
      }
    }
    [branch] if ((id & 7) < 2) { b += a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b ^= uint(max(int((a % (v | 2))), int((u / (id | 1)))));
    [branch] if (((a ^ b) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [branch] if ((uint(min(int(id), int(a))) & 3) != (a & 3)) {
    b = ((d << (3529133337u & 31)) & 4294967280u);
    c += (d % ((countbits(id)) | 2));
  } else {
    d += c;
    d += (((id & 3) != (d & 3) ? b : a) * 4294967280u);
  }
  [forcecase] switch ((u < uniforms[3].z ? b : id) & 7) {
  default:
  case 1: {
    d ^= (c << (254298455u & 31));
    b ^= a;
    break;
  }
  case 3:
  case 7: {
    b = (d - 2068018353u);
    { uint t = a; a = d; d = t; }
    break;
  }
  }
  b = min((c << (641u & 31)), min(b, id));
  array[array[v & 3] & 3] = ((d & d) * uniforms[3].z);
  v ^= (uint(min(int(u), int(v))) % (1526630354u | 2));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((uint(abs(int(u)))) >= (u | 36029637u)) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (((d * c) & 3) != ((u << (857764513u & 31)) & 3)) { b = b; continue; }
      } }
    }
    [branch] if (int((v >> (v & 31))) >= int((uint(abs(int(u)))))) { break; }
    d = (uint(int(d) >> (d & 31)) * ((c & 3) != (b & 3) ? c : c));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Domain(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (uniforms[u & 3].w < (v & 2u)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (uint(int(u) >> (i0 & 31)) < uint(max(int(uniforms[1].z), int(1070347079u)))) { b = ((uniforms[3].z << (16777215u & 31)) << ((b * id) & 31)); break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((countbits(v)) >= (firstbitlow(i1))) { break; }
        [branch] if (int((uint(abs(int(a))))) < int((id >> (b & 31)))) { continue; }
        c ^= (uniforms[b & 3].w / (2147483648u | 1));
      } }
    } }
    [forcecase] switch ((u * u) & 7) {
    case 1:
    case 5:
    case 3: {
      d = uint(int(id) >> (uniforms[d & 3].w & 31));
      [branch] if ((((uniforms[0].z * 200109985u) ^ (uniforms[2].z | 1694558795u)) & 1) == 0) {
        u ^= ((u + uniforms[3].z) % (2147483648u | 2));
        d ^= id;
        array[array[uniforms[1].z & 3] & 3] = (firstbithigh(uint(min(int(c), int(475577457u)))));
      }
      break;
    }
    case 6: {
      [forcecase] switch (a & 7) {
      case 4: {
        array[array[c & 3] & 3] = d;
        a ^= uniforms[(c >= d ? uniforms[0].z : a) & 3].w;
        break;
      }
      default:
      case 1: {
        v += (~uint(min(int(v), int(4294967295u))));
        break;
      }
      case 2: {
        [branch] if (((v ^ (c & b)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= (reversebits(max(v, 3575683632u)));
        break;
      }
      }
      c ^= (~(firstbithigh(id)));
      break;
    }
    }
  } else {
    u = uniforms[2].z;
    a += (uniforms[3].z / (1u | 1));
    v = v;
    { uint t = c; c = a; a = t; }
  }
  c = uint(max(int(array[id & 3]), int((id & 307369138u))));
  [branch] if (int(uint(max(int(u), int(16u)))) < int((v << (1201217475u & 31)))) {
    [branch] if (((c | 4032858560u) & 3) != ((b / (b | 1)) & 3)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a ^= ((((a ^ a) & 1) == 0 ? uniforms[1].z : a) - 2822626412u);
        a += (uniforms[0].z * d);
      } }
    }
    c = (min(d, d) | 2027446523u);
    array[d & 3] = uint(min(int(min(d, 2147483648u)), int(5u)));
    [branch] if ((((d + a) ^ uint(max(int(d), int(b)))) & 1) == 0) {
      c = (int(uint(min(int(d), int(d)))) >= int((a - 993978305u)) ? uint(max(int(a), int(4070315520u))) : (uniforms[3].z >= a ? b : id));
      { uint t = a; a = b; b = t; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a = uint(int((a % (3321278771u | 2))) >> (array[d & 3] & 31));
        [branch] if ((min(d, v) & 3) != ((~a) & 3)) { break; }
        d += ((a ^ a) << (3221713920u & 31));
      } }
      [branch] if ((((d ^ d) & 1) == 0 ? uniforms[2].z : d) >= array[c & 3]) {
        c ^= ((id & 7) < 5 ? b : (d - 1585539454u));
      } else {
        u ^= v;
        u ^= (firstbitlow(uint(min(int(v), int(u)))));
        b ^= uniforms[1].z;
        v += (-(uniforms[0].z + v));
      }
    } else {
      [branch] if ((((u + 2864168821u) ^ (~v)) & 1) == 0) {
        c ^= uint(min(int((reversebits(a))), int(2147483648u)));
      }
      d ^= ((a ^ 1599375318u) < c ? (b * 255u) : uint(max(int(c), int(c))));
    }
  }
  [branch] if ((id & 7) < 3) {
    a += (uniforms[1].z | array[c & 3]);
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (array[c & 3] >= (uint(abs(int(id))))) { break; }
      { uint t = a; a = b; b = t; }
      [branch] if ((((i0 & i0) ^ (v >= uniforms[3].z ? u : v)) & 1) == 0) { c = (d - 400695913u); break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (int(uniforms[id & 3].w) < int((c >> (810675092u & 31)))) { break; }
        [branch] if ((id & 7) < 4) { b = min(id, (c % (3105573843u | 2))); break; }
        d = b;
        [branch] if ((int(c) >= int(a) ? id : c) < id) { v += uint(max(int(uniforms[v & 3].w), int((u ^ i1)))); continue; }
      } }
    } }
    [branch] if ((id & 7) < 5) { c += (a % ((v - id) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u ^= uint(int(max(uniforms[0].z, 3594371105u)) >> ((v / (v | 1)) & 31));
  }
  a += ((firstbitlow(d)) - 1876659590u);
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((d - 2799250144u)) >= int(max(a, d))) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { uint t = a; a = d; d = t; }
        [branch] if (((uint(min(int(i0), int(u))) ^ u) & 1) == 0) { break; }
        v ^= (uint(int(uniforms[0].z) >> (i1 & 31)) | 3266174901u);
        [branch] if (uint(int(v) >> (i0 & 31)) < (v - u)) { a = (uint(min(int(id), int(65u))) + (uint(abs(int(c))))); continue; }
      } }
      [forcecase] switch ((uint(abs(int(c)))) & 7) {
      default: {
        v ^= max(uniforms[1].z, 23254273u);
        break;
      }
      case 3: {
        v += uniforms[max(v, uniforms[2].z) & 3].w;
        d ^= c;
        break;
      }
      case 2:
      case 1: {
        v += v;
        c += ((firstbitlow(c)) | 5u);
        break;
      }
      }
    } else {
      array[array[a & 3] & 3] = (d >> (d & 31));
      [branch] if (((i0 ^ ((i0 & 3) != (uniforms[0].z & 3) ? i0 : uniforms[0].z)) & 1) == 0) { continue; }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (((c - a) & 3) != ((id << (a & 31)) & 3)) {
        a = ((d << (3064543363u & 31)) - (c - a));
        array[(c >= a ? u : id) & 3] = min(b, 65535u);
      } else {
        [branch] if ((((~i1) ^ (uint(abs(int(i1))))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      c ^= c;
    } }
    b = (countbits((a - id)));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (a & 7) {
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      b += array[c & 3];
      v += (int((~u)) < int((u / (v | 1))) ? u : ((i0 & 3) != (i0 & 3) ? uniforms[2].z : v));
      d += b;
    } }
    break;
  }
  case 6: {
    [branch] if (int(uniforms[b & 3].w) >= int(uint(min(int(b), int(c))))) { { uint t = d; d = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    c += (a % (3474201839u | 2));
    break;
  }
  }
  [branch] if (int((d < id ? b : id)) >= int(array[uniforms[2].z & 3])) {
    [branch] if (int((v - c)) >= int((countbits(id)))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = d; d = b; b = t; }
        d = d;
        d += (uint(abs(int(a))));
      } }
    } else {
      [branch] if ((v & 3) != (min(u, u) & 3)) {
        b ^= (uint(min(int(a), int(id))) ^ id);
        { uint t = c; c = a; a = t; }
      } else {
        array[id & 3] = ((id ^ 1212349995u) << (array[id & 3] & 31));
        u += uniforms[(v << (uniforms[3].z & 31)) & 3].w;
        c = uint(int((-d)) >> (3u & 31));
        array[(c ^ 1596152833u) & 3] = ((id % (id | 2)) & 2475039624u);
      }
      u ^= (int((uniforms[2].z * v)) < int((v ^ u)) ? (u ^ 3u) : (u | u));
    }
    [branch] if ((v << (u & 31)) < (v + u)) {
      [branch] if ((array[b & 3] & 3) != ((int(u) < int(a) ? c : b) & 3)) {
        u = (((uniforms[uniforms[1].z & 3].w ^ u) & 1) == 0 ? uniforms[u & 3].w : max(v, v));
        u = (((~uniforms[1].z) & 3) != (max(uniforms[2].z, 713611864u) & 3) ? ((u & 3) != (u & 3) ? u : uniforms[0].z) : (v % (1779307164u | 2)));
        array[d & 3] = ((d - id) - (d ^ 3110152526u));
        b = array[b & 3];
      } else {
        array[min(b, 3437617656u) & 3] = uint(min(int(uint(max(int(a), int(a)))), int((id ^ 312776175u))));
        u ^= ((v - u) ^ 3u);
      }
      [forcecase] switch (a & 7) {
      case 4: {
        d += (firstbithigh(d));
        array[(uint(abs(int(c)))) & 3] = (v & 4139844153u);
        break;
      }
      case 7: {
        b ^= (a + 3337897147u);
        break;
      }
      default: {
        d += (~(countbits(id)));
        break;
      }
      }
      [branch] if ((((v | 776772321u) ^ (u | uniforms[2].z)) & 1) == 0) {
        v = (uniforms[u & 3].w >= (v ^ v) ? (firstbithigh(v)) : v);
        c ^= min(max(a, 266715807u), 2887415111u);
        d ^= (b * (firstbitlow(d)));
        v ^= (uint(int(v) >> (v & 31)) / (4224157848u | 1));
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b = uint(max(int(c), int(3u)));
        b = uint(min(int((~id)), int(1539437544u)));
        a = (((b & 3) != (a & 3) ? u : a) << ((a + b) & 31));
        array[u & 3] = ((a - 31u) & 65u);
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[(firstbitlow(a)) & 3] = min(uint(min(int(id), int(16777215u))), b);
        [branch] if (int((((d ^ v) & 1) == 0 ? a : id)) < int(v)) { u += (~(i0 << (uniforms[3].z & 31))); break; }
        array[(c * b) & 3] = max((a % (b | 2)), 4294967280u);
        array[min(a, i0) & 3] = ((c ^ i0) / (2488391882u | 1));
      } }
      u ^= (firstbithigh(u));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u = v;
      } }
      u ^= (countbits(((uniforms[3].z & 3) != (v & 3) ? v : v)));
    }
    c = uniforms[(~id) & 3].w;
  }
  [branch] if ((uniforms[uniforms[3].z & 3].w & 3) != ((-uniforms[2].z) & 3)) {
    [branch] if (((uniforms[0].z >> (uniforms[0].z & 31)) & 3) != ((int(u) >= int(u) ? u : u) & 3)) {
      c = (min(uniforms[0].z, id) - 2545362137u);
      c ^= max((b >> (1909428112u & 31)), 944687710u);
      v += uint(max(int(min(uniforms[1].z, 73749649u)), int(31u)));
    }
    v += ((u < v ? u : v) + (int(u) >= int(v) ? u : v));
    b += uniforms[1].z;
    d = (a * 3096466665u);
  } else {
    d += ((uniforms[2].z + id) + b);
    v = ((uniforms[2].z >> (u & 31)) & v);
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u += (reversebits(uint(min(int(i0), int(4277316313u)))));
      [branch] if ((((v >> (v & 31)) ^ uniforms[0].z) & 1) == 0) {
        b += uint(max(int(((id & 7) < 4 ? v : d)), int(a)));
        [branch] if ((((a & 1488341465u) ^ c) & 1) == 0) { b = (reversebits((id >> (b & 31)))); continue; }
        a += uniforms[max(b, 1u) & 3].w;
      }
      [branch] if (int((firstbitlow(v))) < int(uint(max(int(u), int(c))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 4) { break; }
    } }
    [branch] if (d >= (id << (id & 31))) {
      a = ((-b) & (c * 4230243053u));
      [forcecase] switch ((v / (65535u | 1)) & 7) {
      case 2: {
        u = (uint(max(int(u), int(65u))) & (v << (uniforms[1].z & 31)));
        u = (min(u, uniforms[1].z) / (u | 1));
        break;
      }
      default: {
        array[(a ^ b) & 3] = ((a / (2019155958u | 1)) * (int(c) >= int(b) ? a : id));
        break;
      }
      case 1: {
        d += v;
        a += uint(min(int((b >= c ? c : u)), int((u | 4294967280u))));
        break;
      }
      }
      [branch] if ((uint(min(int(uniforms[3].z), int(16u))) & 3) != (uint(max(int(uniforms[1].z), int(121519524u))) & 3)) {
        { uint t = a; a = d; d = t; }
      } else {
        b ^= uint(min(int((id + 5u)), int((b + u))));
        v += min(uniforms[v & 3].w, 3704897577u);
        u ^= v;
        v += (u / (3501150575u | 1));
      }
    } else {
      b ^= ((u | 2215361012u) * uint(int(c) >> (d & 31)));
      array[array[d & 3] & 3] = array[max(b, 4294967280u) & 3];
    }
  }
  array[(v ^ 764444195u) & 3] = uint(min(int(uint(max(int(id), int(b)))), int((d - 255u))));
  [branch] if ((array[v & 3] & 3) != (a & 3)) {
    v = (countbits(u));
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int((((v ^ i0) & 1) == 0 ? u : v)) < int((i0 >> (3016482288u & 31)))) { { uint t = a; a = c; c = t; } continue; }
    b += b;
    [branch] if (((d << (1359077043u & 31)) & 3) != ((b - 236413228u) & 3)) { break; }
  } }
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
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[2].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 10;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
