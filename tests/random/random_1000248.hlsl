cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  uint e0 = source[(id + 1) % 42].x * 3u;
  uint e1 = source[(id + 2) % 42].y * 5u;
  uint e2 = source[(id + 3) % 42].z * 7u;
  uint e3 = source[(id + 4) % 42].w * 9u;
  uint e4 = source[(id + 5) % 42].x * 11u;
  uint e5 = source[(id + 6) % 42].y * 13u;
  uint e6 = source[(id + 7) % 42].z * 15u;
  uint e7 = source[(id + 8) % 42].w * 17u;
  uint e8 = source[(id + 9) % 42].x * 19u;
  uint e9 = source[(id + 10) % 42].y * 21u;
  uint e10 = source[(id + 11) % 42].z * 23u;
  uint e11 = source[(id + 12) % 42].w * 25u;
  uint e12 = source[(id + 13) % 42].x * 27u;
  uint e13 = source[(id + 14) % 42].y * 29u;
  uint e14 = source[(id + 15) % 42].z * 31u;
  uint e15 = source[(id + 16) % 42].w * 33u;
  uint e16 = source[(id + 17) % 42].x * 35u;
  uint e17 = source[(id + 18) % 42].y * 37u;
  uint e18 = source[(id + 19) % 42].z * 39u;
  uint e19 = source[(id + 20) % 42].w * 41u;
  { precise uint t = (~uint(asfloat(e4))); e14 += t; }
  { uint t = e6; e6 = e12; e12 = t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { uint t = e18; e18 = e3; e3 = t; }
    { uint t = e3; e3 = e18; e18 = t; }
    [forcecase] switch ((uniforms[2].z * id) & 7) {
    case 3: {
      [branch] if (e17 >= min(id, u)) { break; }
      break;
    }
    case 1:
    case 7: {
      { precise uint t = (~uint(int((float(e8 & 0xFFFF) * 0.25)))); e1 = t; }
      break;
    }
    case 5:
    case 0: {
      { precise uint t = e5; e8 += t; }
      [branch] if (int(uniforms[0].z) >= int((v + v))) {
        [branch] if ((((e6 ^ e4) & 1) == 0 ? b : e9) >= (e7 * 4178120996u)) { break; }
      } else {
        { uint t = a; a = e5; e5 = t; }
      }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int((e5 * e10)) >= int(uint(max(int(e1), int(258457682u))))) { { precise uint t = ((firstbithigh(e4)) ^ e0); e6 = t; } continue; }
    } }
  } }
  { uint t = e12; e12 = e8; e8 = t; }
  [branch] if ((b << (2307419731u & 31)) >= uint(int(id) >> (b & 31))) {
    [branch] if ((((uniforms[2].z << (uniforms[3].z & 31)) ^ (((uniforms[2].z ^ u) & 1) == 0 ? v : u)) & 1) == 0) {
      [branch] if ((id & 7) < 1) {
        v += ((u / (uniforms[1].z | 1)) & u);
        { uint t = e17; e17 = e6; e6 = t; }
        [branch] if (int(uint(min(int(uniforms[1].z), int(1u)))) < int((u >= v ? v : u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = ((e8 + 3108815122u) | (-e12)); e7 ^= t; }
      }
      e10 = (((firstbithigh(e14)) & 3) != (e18 & 3) ? array[e6 & 3] : (-uniforms[2].z));
      { uint t = b; b = e2; e2 = t; }
    }
    [branch] if ((u & 3) != ((~u) & 3)) {
      { uint t = e18; e18 = e10; e10 = t; }
    }
    array[(e1 | 2119224685u) & 3] = ((e14 - uniforms[3].z) * uint(max(int(e12), int(4294967295u))));
    [forcecase] switch ((e4 >> (e4 & 31)) & 7) {
    case 4:
    case 3: {
      e8 = e1;
      [branch] if (((firstbitlow(e0)) & 3) != (uint(int(e19) >> (4251294868u & 31)) & 3)) {
        { precise uint t = (int((e15 * e5)) < int((e2 & c)) ? (e1 >> (5u & 31)) : ((id & 7) < 3 ? e19 : e12)); e13 += t; }
        v = ((uniforms[0].z / (2147483647u | 1)) | uint(int(u) >> (2302954422u & 31)));
        array[(~e19) & 3] = e19;
      } else {
        e16 ^= (reversebits((int(e13) >= int(e4) ? e18 : e19)));
        e3 ^= min(max(id, 1617774200u), (e4 << (2702463921u & 31)));
        { precise uint t = e19; e16 ^= t; }
        e9 += min((a | 4162144717u), e11);
      }
      break;
    }
    }
  }
  e4 += (uint(abs(int((e0 + 3090175527u)))));
  { uint t = c; c = e10; e10 = t; }
  { precise uint t = ((firstbitlow(c)) / (64u | 1)); e7 += t; }
  v += (~(v / (v | 1)));
  d += uint(max(int(uint(min(int(e14), int(0u)))), int(2664196653u)));
  { uint t = e2; e2 = e1; e1 = t; }
  { precise uint t = (firstbithigh(v)); e11 ^= t; }
  [forcecase] switch (id & 7) {
  default:
  case 6:
  case 4: {
    { precise uint t = e5; e8 += t; }
    break;
  }
  case 3: {
    [forcecase] switch ((uniforms[3].z * uniforms[2].z) & 7) {
    case 6:
    case 2: {
      { uint t = e12; e12 = b; b = t; }
      [branch] if (int(uint(int(uniforms[1].z) >> (uniforms[1].z & 31))) < int(uniforms[2].z)) { { precise uint t = (max(e9, e1) * (v / (3u | 1))); e9 ^= t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if ((~e13) >= (-uniforms[0].z)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        e15 += v;
        [branch] if ((v & 3) != ((i0 & 3735072468u) & 3)) { break; }
        e12 ^= min(uint(min(int(u), int(16u))), array[e6 & 3]);
        { uint t = a; a = d; d = t; }
      } }
    }
    break;
  }
  }
  [branch] if (((uint(max(int(uniforms[2].z), int(u))) ^ uniforms[uniforms[0].z & 3].w) & 1) == 0) {
    { precise uint t = b; e9 += t; }
  } else {
    { precise uint t = ((c >> (e4 & 31)) * 5u); e3 = t; }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (int((reversebits(e6))) >= int(uint(min(int(b), int(2147483647u))))) {
        e17 = array[(v ^ 5u) & 3];
        { uint t = e2; e2 = e14; e14 = t; }
      } else {
        c ^= (uint(max(int(d), int(i0))) >> (65535u & 31));
        e15 ^= ((e18 / (7u | 1)) < uint(min(int(v), int(4114571709u))) ? (a & e9) : e5);
      }
      [branch] if (int((e6 - e14)) >= int((-e18))) { continue; }
      e6 ^= ((e16 << (16777215u & 31)) / (16777215u | 1));
    } }
    a = (int((e19 + e13)) < int(v) ? uniforms[e6 & 3].w : e3);
  } }
  array[array[e0 & 3] & 3] = ((uint(min(int(e10), int(4187106495u))) & 3) != (uint(int(e6) >> (u & 31)) & 3) ? e7 : (e4 * 1u));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
