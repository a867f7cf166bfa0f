// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((uniforms[1].z >> (2164882629u & 31)) & 3) != (v & 3)) { u += ((v & v) / ((uniforms[2].z >> (v & 31)) | 1)); discard; }
  b ^= b;
  { uint t = c; c = d; d = t; }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (int(uint(min(int(u), int(b)))) < int((d | b))) { { precise uint t = uint(max(((0.5 + (float(b & 0xFFFF) * 0.25)) * (float(int(d)) - float(a)) + (abs((float(d & 0xFFFF) * 0.25)))), 65536.0)); a = t; } break; }
  } }
  { precise uint t = ((a - d) >> (49657090u & 31)); b = t; }
  [branch] if (uint(min(int(id), int(c))) >= (id / (uniforms[1].z | 1))) {
    b = uint(min(int(b), int(0u)));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((c ^ 3436825519u) < d) { array[(u << (7u & 31)) & 3] = array[(u - b) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (id < (int(id) >= int(a) ? d : c)) { { precise uint t = ((firstbitlow(id)) ^ (a ^ 999252877u)); a ^= t; } discard; }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        { precise uint t = ((((float(d & 0xFFFF) * 0.25) * (float(d & 0xFFFF) * 0.25) + float(a)) + (round((float(b & 0xFFFF) * 0.25)))) >= min((-float(int(d))), float(b)) ? c : 1365802992u); b += t; }
        { precise uint t = (uint(asfloat(b)) * c); a += t; }
        [branch] if ((b + id) < (b >> (540396963u & 31))) { array[array[u & 3] & 3] = (reversebits(c)); break; }
      } }
    } }
  } else {
    { precise uint t = uint(int(max((3.25 * 65536.0), max(float(int(d)), (float(b & 0xFFFF) * 0.25))))); d = t; }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        a = array[(i1 | 1453073322u) & 3];
      } }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if ((source[a % 42].z & 3) != ((((a ^ c) & 1) == 0 ? d : i1) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = ((ceil((float(int(id)) * 2.5e9 + float(i1)))) <= (-1e-3) ? id : 641u); a = t; }
        b += ((c >> (d & 31)) >> (2u & 31));
      } }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    array[(c >= b ? u : b) & 3] = uint(int((d >> (id & 31))) >> (max(id, d) & 31));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (int(source[c % 42].z) < int(id)) { { precise uint t = (reversebits((d * 2147483648u))); a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (((i0 ^ uniforms[i0 & 3].w) & 1) == 0) { a ^= (firstbithigh((d / (c | 1)))); break; }
      [branch] if ((((u ^ i0) ^ (i1 / (uniforms[3].z | 1))) & 1) == 0) { b ^= b; continue; }
      [branch] if (((uint(min(int(b), int(32u))) ^ id) & 1) == 0) { c ^= ((id & 7) < 6 ? id : (d << (c & 31))); continue; }
      [branch] if (int((v * 2147483648u)) >= int((int(uniforms[0].z) < int(i0) ? i0 : i1))) { b = id; break; }
    } }
    [branch] if (int((c / (i0 | 1))) >= int((int(a) < int(uniforms[3].z) ? b : a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if ((uint(max(int(v), int(v))) & 3) != (uint(max(int(uniforms[1].z), int(5u))) & 3)) { { precise uint t = (max((-1.0 * 65536.0 + 3.25), (float(int(a)) * 0.5)) != float(b) ? b : 4294967295u); b = t; } break; }
      { [loop] for (uint i2 = 0; i2 < (typed[uniforms[2].y & 15] & 3); ++i2) {
        c += id;
        a ^= uniforms[(u << (b & 31)) & 3].w;
        [branch] if (((i1 ^ a) & 1) == 0) { continue; }
      } }
      [branch] if (int((~i1)) >= int(i1)) { { precise uint t = uint(max(2.5e9, asfloat(b))); b ^= t; } continue; }
      b += (~(id / (65535u | 1)));
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      d = uint(min(int((d ^ 1u)), int(min(id, b))));
      [branch] if (min(u, 4149456766u) >= (i0 * uniforms[0].z)) {
        b = ((id << (c & 31)) * c);
        [branch] if (int(uniforms[a & 3].w) < int(typed[b & 63])) { continue; }
        [branch] if ((id & 7) < 5) { { uint t = a; a = b; b = t; } break; }
        c = array[(firstbithigh(c)) & 3];
      } else {
        [branch] if (int(uint(int(v) >> (u & 31))) < int(uint(min(int(v), int(v))))) { continue; }
        { precise uint t = uint(int(min(((float(id & 0xFFFF) * 0.25) + (float(b & 0xFFFF) * 0.25)), (-float(b))))); b = t; }
        [branch] if (((c ^ uint(min(int(d), int(a)))) & 1) == 0) { break; }
        a += (int((firstbitlow(i1))) >= int(c) ? max(id, v) : (b ^ uniforms[3].z));
      }
    } }
    [branch] if (int(i0) >= int((uniforms[2].z - 284600913u))) {
      array[c & 3] = array[uniforms[3].z & 3];
      c ^= ((a % (119770329u | 2)) | (a / (3600278658u | 1)));
      [branch] if (int(uint(min(int(d), int(3504128255u)))) < int(uniforms[c & 3].w)) { d += uint(int((b & d)) >> (uniforms[a & 3].w & 31)); continue; }
      d ^= (b + uint(min(int(d), int(7u))));
    }
  } }
  [branch] if (int((~d)) < int(b)) {
    array[uniforms[a & 3].w & 3] = (a >= (a + 1760286757u) ? id : uint(min(int(c), int(c))));
  } else {
    [branch] if ((v & 3) != ((id | d) & 3)) {
      { precise uint t = (max((2.5e9 - float(c)), (floor(float(d)))) <= ((round(float(int(id)))) + float(a)) ? id : 4271539380u); d += t; }
      [branch] if (int((((v ^ v) & 1) == 0 ? v : v)) >= int((v << (uniforms[0].z & 31)))) { c ^= min((a + 16777215u), source[b % 42].w); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b += ((d % (b | 2)) + (id * 3694339831u));
    }
  }
  d += ((u % (b | 2)) ^ (u / (3458284885u | 1)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Hull(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 4) {
    d ^= (uint(abs(int(uint(max(int(b), int(5u)))))));
    array[id & 3] = ((id & 7) < 6 ? id : (id % (a | 2)));
  } else {
    b += (max(a, b) * uniforms[d & 3].w);
  }
  { precise uint t = ((id << (2u & 31)) + a); d ^= t; }
  [forcecase] switch (min(a, id) & 7) {
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch (d & 7) {
      case 1: {
        [branch] if (((uniforms[0].z | i0) & 3) != (u & 3)) { a = uint(min(int((d ^ c)), int(1630246547u))); break; }
        c += (id >= c ? array[id & 3] : (a << (3833210014u & 31)));
        break;
      }
      case 4: {
        a += (uint(max(int(a), int(b))) & (firstbithigh(uniforms[3].z)));
        [branch] if ((firstbitlow(d)) < (a * 3u)) { c += source[d % 42].z; break; }
        break;
      }
      }
      [branch] if (uint(max(int(b), int(a))) >= uint(int(c) >> (2938607680u & 31))) {
        d += min(uint(min(int(a), int(a))), (a | b));
      }
      [branch] if (((uniforms[c & 3].w ^ array[a & 3]) & 1) == 0) {
        c = a;
        [branch] if ((((uniforms[1].z << (4294967280u & 31)) ^ (i0 | 3678767132u)) & 1) == 0) { break; }
        [branch] if ((firstbithigh(v)) >= (uint(abs(int(u))))) { a = ((int(v) >= int(a) ? id : u) / (3120709305u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        a ^= (id & 64u);
        { precise uint t = ((ceil(2.5e9)) <= float(int(id)) ? i0 : 797798763u); d ^= t; }
        a += ((d - id) % ((a & c) | 2));
      }
      [branch] if (((source[a % 42].y ^ array[id & 3]) & 1) == 0) {
        u = raw.Load(((int(uniforms[0].z) < int(uniforms[3].z) ? u : v) & 63) * 4);
        [branch] if (v < (i0 ^ u)) { break; }
        b = max((b | 2062790651u), (a << (b & 31)));
      } else {
        a ^= a;
        u = ((firstbitlow(v)) * 176823380u);
        v += ((uint(abs(int(u)))) & raw.Load((uniforms[3].z & 63) * 4));
      }
    } }
    break;
  }
  case 5: {
    d += source[c % 42].w;
    b = (b >> (854957835u & 31));
    break;
  }
  case 6: {
    [branch] if (int(d) >= int((uniforms[1].z * c))) {
      [branch] if (int(uint(max(int(d), int(643961894u)))) >= int((c | 2404193154u))) {
        { uint t = c; c = a; a = t; }
        d ^= (v * 32u);
        [branch] if (d >= uint(min(int(a), int(b)))) { c = (d ^ uint(min(int(b), int(d)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = uint(min((float(c) + 1e30), ((65536.0 - float(b)) - (abs((float(d & 0xFFFF) * 0.25)))))); b = t; }
      } else {
        { precise uint t = uint(float(v)); c = t; }
      }
    } else {
      array[typed[uniforms[2].z & 63] & 3] = a;
    }
    v = (countbits(u));
    break;
  }
  case 7:
  case 3: {
    array[b & 3] = (uint(min(int(uniforms[3].z), int(2049453496u))) / (3691574817u | 1));
    break;
  }
  default: {
    { precise uint t = uint(1e30); b += t; }
    break;
  }
  }
  array[array[b & 3] & 3] = typed[(uniforms[2].z | 3912916185u) & 63];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Domain(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((a * d) & 3) != ((reversebits(i0)) & 3)) {
      { precise uint t = asuint(clamp((abs(float(i0))), -1e30, 1e30)); c += t; }
      d += max(typed[a & 63], d);
      b = uint(max(int((-id)), int((firstbitlow(b)))));
    } else {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        { precise uint t = max(uint(int(b) >> (u & 31)), (c | a)); c += t; }
      } }
      [branch] if (int(min(uniforms[3].z, v)) >= int(uniforms[i0 & 3].w)) {
        { precise uint t = uint(float(u)); c = t; }
      }
      [branch] if (((a % (i0 | 2)) & 3) != (((id & 3) != (d & 3) ? a : id) & 3)) { continue; }
    }
  } }
  [branch] if ((id & 7) < 4) {
    [branch] if (int((int(b) < int(b) ? uniforms[3].z : b)) < int(a)) {
      array[uniforms[3].z & 3] = (reversebits((firstbitlow(u))));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u += (firstbithigh(uniforms[v & 3].w));
        u ^= raw.Load(((i0 | 52971302u) & 63) * 4);
      } }
      [branch] if (max(a, b) < (~b)) {
        u = uniforms[v & 3].w;
      } else {
        [branch] if (((min(uniforms[1].z, uniforms[1].z) ^ (v << (u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { precise uint t = uint(int(array[id & 3]) >> (298234335u & 31)); b ^= t; }
    } else {
      d = ((c % (65u | 2)) & 217004679u);
    }
  }
  [branch] if (int(min(v, d)) >= int(((u & 3) != (b & 3) ? b : a))) {
    b += a;
  }
  a ^= (max(a, 804301266u) << (uint(int(d) >> (c & 31)) & 31));
  c ^= b;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    v ^= uint(min(int((-v)), int((v * v))));
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if ((((a | 1486252377u) ^ (-v)) & 1) == 0) {
        [branch] if (((a ^ uint(int(b) >> (64u & 31))) & 1) == 0) { { uint t = a; a = b; b = t; } continue; }
        { precise uint t = uint(((float(d) * float(a)) + asfloat(b))); a = t; }
      } else {
        { precise uint t = (a % (uniforms[id & 3].w | 2)); b += t; }
      }
      a = uint(int(i1) >> ((firstbitlow(id)) & 31));
      [forcecase] switch ((i1 + 64u) & 7) {
      case 5:
      case 2: {
        [branch] if (int((~id)) < int((countbits(a)))) { b ^= (uint(max(int(b), int(3758870384u))) * (a / (a | 1))); break; }
        break;
      }
      }
    } }
    { precise uint t = uint(max(min((abs(3.25)), min(-0.0, (float(d & 0xFFFF) * 0.25))), float(d))); d ^= t; }
  } }
  d += id;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= b;
  { precise uint t = asuint(clamp((float(c) + (floor(1e-3))), -1e30, 1e30)); b ^= t; }
  b += id;
  [branch] if (int((u + uniforms[1].z)) >= int((v | 553095678u))) {
    [branch] if ((((v * u) ^ (u * uniforms[1].z)) & 1) == 0) {
      [forcecase] switch ((b ^ 65u) & 7) {
      case 3:
      case 7: {
        { precise uint t = asuint(clamp(float(int(a)), -1e30, 1e30)); d = t; }
        array[v & 3] = ((a | u) ^ 462834318u);
        break;
      }
      default: {
        { precise uint t = uint(((3.25 * asfloat(c) + float(a)) - (float(int(c)) - 0.5))); c = t; }
        { precise uint t = (3.25 > min(65536.0, float(a)) ? c : 1010359954u); b += t; }
        break;
      }
      case 6: {
        { precise uint t = asuint(clamp(float(int(b)), -1e30, 1e30)); d += t; }
        break;
      }
      case 2: {
        { precise uint t = (float(int(c)) < (frac(abs(float(int(u))))) ? d : 2682019530u); b = t; }
        d ^= ((uniforms[2].z % (660682221u | 2)) * 5u);
        break;
      }
      }
      { precise uint t = uint(max(float(int(uniforms[1].z)), float(int(c)))); b += t; }
    }
    [branch] if (int((d % (665259734u | 2))) >= int((id - 65535u))) {
      c ^= ((((d + a) ^ (-d)) & 1) == 0 ? (c * 16777215u) : uint(max(int(uniforms[3].z), int(d))));
    }
    array[typed[id & 63] & 3] = array[uniforms[id & 3].w & 3];
  }
  array[max(v, a) & 3] = ((b | 3614062779u) - (id + d));
  a += ((a | b) | 0u);
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch (i0 & 7) {
    default: {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        a += source[uniforms[i1 & 3].w % 42].x;
      } }
      [forcecase] switch ((i0 ^ a) & 7) {
      case 4: {
        { uint t = a; a = b; b = t; }
        { uint t = d; d = a; a = t; }
        break;
      }
      case 1: {
        { uint t = a; a = d; d = t; }
        { precise uint t = uint(max(max(float(int(a)), min(float(b), (float(uniforms[3].z & 0xFFFF) * 0.25))), ((3.25 * asfloat(a)) * (trunc(float(int(c)))) + (1e-3 - (float(d & 0xFFFF) * 0.25))))); b ^= t; }
        break;
      }
      }
      break;
    }
    case 4: {
      [branch] if (uniforms[c & 3].w >= (a >= c ? v : b)) {
        b = (uint(max(int(c), int(255u))) & 255u);
      } else {
        d += uint(min(int(d), int((a % (a | 2)))));
      }
      break;
    }
    case 6: {
      [forcecase] switch (i0 & 7) {
      default: {
        b = id;
        { precise uint t = uint(saturate((saturate((float(id) + float(b))))) * 255.0); b += t; }
        break;
      }
      case 5: {
        b += (~((id & 3) != (d & 3) ? c : b));
        break;
      }
      case 6: {
        a += ((a & id) / (d | 1));
        break;
      }
      }
      break;
    }
    case 2: {
      [forcecase] switch ((int(c) >= int(i0) ? id : c) & 7) {
      case 5: {
        { precise uint t = ((-max(asfloat(a), float(d))) > ((float(int(a)) - 3.25) * (float(b) * 1e30) + min((float(c & 0xFFFF) * 0.25), float(int(c)))) ? id : 32u); a += t; }
        break;
      }
      case 3: {
        d = ((d >> (b & 31)) - (b * d));
        [branch] if ((d << (c & 31)) < uint(max(int(d), int(2127296327u)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 4: {
        array[id & 3] = (source[d % 42].z >> (source[c % 42].w & 31));
        break;
      }
      case 7: {
        { precise uint t = uint(int((((float(d & 0xFFFF) * 0.25) - float(b)) + (floor(asfloat(b)))))); d ^= t; }
        [branch] if (((i0 & 3) != (v & 3) ? u : u) < (v + i0)) { { precise uint t = (float(d) != max((saturate(float(d))), (abs(float(d)))) ? a : 16u); c += t; } break; }
        break;
      }
      }
      [branch] if ((((a - uniforms[2].z) ^ (u >> (2098095860u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      [forcecase] switch (array[d & 3] & 7) {
      case 4: {
        [branch] if (uniforms[b & 3].w >= u) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        d = (array[c & 3] - (-a));
        [branch] if (uniforms[i0 & 3].w < (u + uniforms[0].z)) { { uint t = b; b = a; a = t; } break; }
        break;
      }
      case 2: {
        d = (c + ((id & 7) < 3 ? i0 : a));
        v += ((v >> (u & 31)) - uint(max(int(uniforms[0].z), int(u))));
        break;
      }
      }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { precise uint t = (((uint(max(int(a), int(d))) ^ uint(max(int(b), int(d)))) & 1) == 0 ? b : array[a & 3]); a += t; }
    } }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        [branch] if ((id & 7) < 5) { { uint t = a; a = d; d = t; } break; }
      } }
      [branch] if ((u + i0) < (u << (i0 & 31))) { b ^= (((i1 >> (d & 31)) & 3) != (uint(max(int(c), int(b))) & 3) ? (a % (uniforms[2].z | 2)) : uniforms[id & 3].w); break; }
      [branch] if (int(a) < int(uint(min(int(d), int(d))))) {
        u += raw.Load(((uniforms[0].z | 1404903541u) & 63) * 4);
        { precise uint t = uint(max((trunc(float(c))), ((float(a & 0xFFFF) * 0.25) * (frac(abs(float(b)))) + (ceil(float(int(d))))))); a += t; }
      } else {
        { precise uint t = uint((1e30 - min(float(id), -1.0))); c ^= t; }
        a = b;
        d += uniforms[0].z;
        [branch] if ((b >> (65535u & 31)) >= (d ^ d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if ((id & 3) != (d & 3)) { { precise uint t = ((asfloat(d) * max(asfloat(i1), float(int(b))) + (saturate(asfloat(id)))) <= float(b) ? c : 4206934200u); a += t; } continue; }
    } }
    u = max((u | i0), 1936869155u);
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
  uint4 change = Shape(input[1].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 60;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
