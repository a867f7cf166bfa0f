cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((countbits(i0)) < (v << (u & 31))) { break; }
    [branch] if (int(min(u, 3551707329u)) >= int((uniforms[3].z >> (u & 31)))) {
      [branch] if ((c ^ b) < (a >> (d & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((uint(max(int(a), int(3853905087u))) ^ ((a & 3) != (a & 3) ? b : b)) & 1) == 0) { u ^= u; continue; }
    } else {
      [branch] if (uint(int(uniforms[3].z) >> (4294967280u & 31)) < (i0 >= u ? v : v)) {
        c += uint(max(int(c), int(64u)));
        { uint t = b; b = d; d = t; }
      } else {
        d = ((b ^ i0) + 255u);
        c = array[(id + 1378749224u) & 3];
        v = (v + (-u));
      }
      array[(u >> (1957607781u & 31)) & 3] = uint(max(int((c & id)), int((int(a) >= int(b) ? c : d))));
    }
    [forcecase] switch ((b << (3u & 31)) & 7) {
    case 2:
    case 3: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u ^= uniforms[2].z;
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v = ((reversebits(v)) % (v | 2));
        b ^= ((b >= id ? id : id) | 255u);
      } }
      break;
    }
    case 6: {
      u ^= (-uint(int(uniforms[0].z) >> (2194880735u & 31)));
      break;
    }
    case 0: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b += (uint(max(int(id), int(c))) >> ((a >= d ? id : uniforms[2].z) & 31));
      } }
      [forcecase] switch ((b | 2u) & 7) {
      case 5:
      case 4: {
        [branch] if (int(uniforms[i0 & 3].w) >= int(uniforms[v & 3].w)) { break; }
        u += uint(int(min(i0, 7u)) >> (4137215279u & 31));
        break;
      }
      }
      break;
    }
    }
    array[d & 3] = uint(max(int((b + 2342221562u)), int(2068537371u)));
  } }
  u = uniforms[1].z;
  [forcecase] switch (id & 7) {
  case 0: {
    v = (int(uint(int(uniforms[2].z) >> (uniforms[2].z & 31))) >= int(min(u, v)) ? (u + 2366780310u) : (-u));
    break;
  }
  case 6: {
    [branch] if (uint(int(v) >> (933116223u & 31)) >= (v & uniforms[2].z)) {
      v ^= v;
      [branch] if (uint(min(int(c), int(uniforms[2].z))) < c) {
        a += a;
        a = ((a + c) >> ((d + 1809291950u) & 31));
        a += ((c & 3119374252u) ^ (firstbithigh(b)));
      }
      [branch] if (v >= (v + 414756205u)) {
        u = uniforms[max(v, uniforms[1].z) & 3].w;
        a ^= array[((id & 3) != (a & 3) ? a : a) & 3];
      }
    } else {
      [branch] if ((b % (2147483647u | 2)) < d) {
        b += uint(max(int(c), int(id)));
        u = uint(max(int((uniforms[2].z | 1261088854u)), int(2503484576u)));
      }
      array[(id - 4294967280u) & 3] = (max(a, 3u) + 2286427429u);
      [branch] if (uniforms[u & 3].w >= (countbits(v))) {
        [branch] if (a < (b | 2774587924u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= uint(max(int(u), int((u - 0u))));
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((~v) < (~v)) { { uint t = a; a = b; b = t; } break; }
        array[b & 3] = ((firstbithigh(d)) << (1295247033u & 31));
        [branch] if (((i0 ^ (u / (v | 1))) & 1) == 0) { continue; }
        { uint t = b; b = a; a = t; }
      } }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((u - 247753360u) < (uniforms[2].z - v)) { a += (countbits(uint(max(int(c), int(283119968u))))); break; }
      d ^= ((v % (uniforms[1].z | 2)) >> (d & 31));
      v ^= ((u << (u & 31)) % (2u | 2));
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        u = i1;
        a += ((a - c) * 1248997460u);
        [branch] if (((((a & 3) != (c & 3) ? c : a) ^ (a ^ d)) & 1) == 0) { c += uint(max(int((id & 3088204185u)), int((~id)))); break; }
      } }
    } }
    break;
  }
  default: {
    [branch] if ((firstbitlow(a)) >= d) { { uint t = c; c = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  [forcecase] switch ((u + uniforms[2].z) & 7) {
  case 3: {
    [branch] if ((b % (1202784967u | 2)) < d) {
      [branch] if (u < array[d & 3]) {
        u += uint(min(int((uniforms[3].z & 32u)), int(641u)));
        a += ((a ^ 119634052u) ^ uniforms[3].z);
        u ^= uint(int(max(u, 31u)) >> (uniforms[1].z & 31));
      } else {
        a += array[(reversebits(id)) & 3];
        c = uint(max(int(uint(min(int(a), int(u)))), int(4294967280u)));
        { uint t = a; a = c; c = t; }
        d ^= array[(firstbitlow(a)) & 3];
      }
      b = uint(min(int(uniforms[v & 3].w), int(min(b, d))));
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((((i0 ^ d) ^ id) & 1) == 0) { v ^= v; continue; }
        v = uint(min(int(uint(max(int(u), int(v)))), int((uniforms[3].z << (3068765219u & 31)))));
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c += ((d ^ uniforms[2].z) << ((b - u) & 31));
        a ^= (max(c, u) >> ((firstbithigh(d)) & 31));
        d ^= ((max(a, a) & 3) != (max(d, 341033074u) & 3) ? (-a) : (firstbitlow(b)));
        b = (int((id << (2u & 31))) >= int(d) ? (firstbithigh(b)) : (firstbitlow(v)));
      } }
      d = (((id ^ (b - 1049980177u)) & 1) == 0 ? uint(max(int(b), int(2147483648u))) : ((id & 7) < 3 ? a : id));
    }
    break;
  }
  default: {
    [branch] if ((v & 3) != (max(u, 0u) & 3)) { array[(id + 3580077004u) & 3] = max((int(a) >= int(c) ? c : c), min(d, 2184330742u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 1: {
    [branch] if (int(uniforms[uniforms[3].z & 3].w) < int((firstbitlow(v)))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b ^= ((id & a) + (id * d));
        v = (uniforms[v & 3].w + (u % (uniforms[3].z | 2)));
        v += uniforms[(u >> (2147483648u & 31)) & 3].w;
      } }
      [branch] if ((v * d) < (d - 2468865194u)) { c ^= ((uniforms[0].z << (b & 31)) | (a * id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    [branch] if (uint(max(int(uniforms[3].z), int(1246736966u))) < uint(int(uniforms[3].z) >> (1115071389u & 31))) {
      [branch] if (int((u << (u & 31))) >= int((u >> (v & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      b ^= ((firstbitlow(a)) >= b ? id : c);
    }
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((int(v) >= int(v) ? i0 : u) < uniforms[u & 3].w) { { uint t = c; c = d; d = t; } break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v ^= (max(i1, v) | v);
        array[(a + a) & 3] = (uint(abs(int(uint(max(int(id), int(32u)))))));
        [branch] if (int((-id)) >= int((((a ^ c) & 1) == 0 ? i1 : b))) { a += (c / (16777215u | 1)); continue; }
        a += uniforms[uint(min(int(id), int(c))) & 3].w;
      } }
    } }
    u += uint(int(u) >> ((uniforms[3].z << (u & 31)) & 31));
    break;
  }
  case 4: {
    d = max(max(c, id), 1615640093u);
    [branch] if (int((a / (1147191281u | 1))) >= int((v & 1708081652u))) {
      array[d & 3] = (int((c ^ 1467108271u)) >= int(((id & 7) < 3 ? d : uniforms[0].z)) ? max(uniforms[2].z, 348925034u) : (uint(abs(int(a)))));
    }
    break;
  }
  case 2: {
    [branch] if ((((id ^ uniforms[2].z) ^ (a & c)) & 1) == 0) { a = ((id + b) % (1045367894u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  d ^= (-(countbits(id)));
  [branch] if ((((uniforms[3].z * id) ^ uniforms[d & 3].w) & 1) == 0) {
    [forcecase] switch (v & 7) {
    case 7: {
      v += uniforms[(uint(abs(int(uniforms[3].z)))) & 3].w;
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (int((uniforms[2].z / (v | 1))) < int((uniforms[1].z >> (65535u & 31)))) { a ^= uint(min(int(array[a & 3]), int(max(b, 3032555229u)))); continue; }
      } }
      [branch] if (int((((uniforms[1].z ^ uniforms[3].z) & 1) == 0 ? v : uniforms[1].z)) >= int(uniforms[v & 3].w)) {
        a = array[(c % (d | 2)) & 3];
        { uint t = d; d = a; a = t; }
        d += ((c >> (4294967295u & 31)) - (id & 4294967295u));
      } else {
        u = uint(int((uniforms[2].z >> (2131356563u & 31))) >> (uniforms[0].z & 31));
        array[(uniforms[3].z / (id | 1)) & 3] = uint(min(int(uniforms[c & 3].w), int(uint(max(int(b), int(uniforms[1].z))))));
        array[(b & 925489583u) & 3] = (id % ((d >> (c & 31)) | 2));
      }
      break;
    }
    }
  } else {
    u ^= (countbits(uniforms[0].z));
    [forcecase] switch ((uniforms[1].z * 3526007234u) & 7) {
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b ^= uint(max(int((c < b ? c : a)), int(1235057558u)));
        [branch] if ((uniforms[v & 3].w & 3) != ((firstbithigh(uniforms[0].z)) & 3)) { break; }
      } }
      [branch] if (int(d) >= int(uniforms[a & 3].w)) {
        [branch] if ((((d & d) ^ (c + c)) & 1) == 0) { v = ((firstbithigh(v)) % (v | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    case 5: {
      u += ((u >> (uniforms[0].z & 31)) >= (u >> (u & 31)) ? uint(max(int(u), int(uniforms[2].z))) : (uniforms[3].z << (v & 31)));
      [branch] if ((((a >= id ? d : c) ^ (-d)) & 1) == 0) {
        { uint t = c; c = a; a = t; }
        a = (firstbithigh(d));
        array[min(a, b) & 3] = v;
        v ^= (firstbithigh(uniforms[2].z));
      } else {
        v ^= uint(max(int(min(uniforms[0].z, 31u)), int((((u ^ v) & 1) == 0 ? v : uniforms[0].z))));
        b += (((v ^ (uint(abs(int(c))))) & 1) == 0 ? (d * d) : (d + 55893443u));
        u ^= (uint(max(int(uniforms[3].z), int(u))) * min(u, 2u));
      }
      break;
    }
    case 0:
    case 2: {
      d = ((a & 3) != (max(b, 1569067058u) & 3) ? (~d) : (~id));
      [branch] if ((((id << (u & 31)) ^ c) & 1) == 0) {
        d ^= uint(max(int(v), int(1783733373u)));
        v += (uniforms[1].z >> (uniforms[0].z & 31));
      } else {
        a += (uint(max(int(c), int(2602684445u))) << (2491163760u & 31));
        u = (u ^ (uniforms[3].z ^ u));
        b += (-uint(max(int(a), int(3248472136u))));
      }
      break;
    }
    }
    array[(d & c) & 3] = ((uniforms[3].z + id) >> (7u & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 8) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 27) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
