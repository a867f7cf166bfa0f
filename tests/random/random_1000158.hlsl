cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((b | 2147483647u) & 7) {
  case 1: {
    a = b;
    break;
  }
  default: {
    [forcecase] switch ((a ^ id) & 7) {
    case 6: {
      [branch] if (int(min(v, 255u)) >= int((u < uniforms[2].z ? uniforms[3].z : v))) {
        array[(d * c) & 3] = (uint(min(int(a), int(b))) ^ 2578014973u);
        u += ((v & 3) != ((u ^ v) & 3) ? u : uint(min(int(v), int(uniforms[2].z))));
      }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u = uint(min(int(uint(int(uniforms[0].z) >> (i0 & 31))), int(uniforms[uniforms[3].z & 3].w)));
        b ^= ((id | 3u) % ((uniforms[2].z >> (c & 31)) | 2));
        c += (uint(int(c) >> (id & 31)) << (5u & 31));
        { uint t = c; c = d; d = t; }
      } }
      [branch] if ((uniforms[0].z & 64u) < uniforms[2].z) {
        u ^= (u | (uint(abs(int(v)))));
        c = ((c ^ 3154574871u) | (c | a));
        a = d;
        d = (uint(min(int(d), int(3828962305u))) | (-uniforms[0].z));
      } else {
        [branch] if ((~a) >= uint(int(id) >> (d & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= v;
        c = (array[b & 3] - 641u);
      }
      break;
    }
    }
    [branch] if ((u ^ 16u) < (reversebits(v))) {
      v += ((u * 16u) + (u ^ 2002104689u));
      b = ((-id) % ((firstbithigh(d)) | 2));
      [branch] if ((((((v ^ v) & 1) == 0 ? uniforms[2].z : u) ^ uint(min(int(uniforms[0].z), int(1337303082u)))) & 1) == 0) {
        a += ((int(id) < int(id) ? a : c) + 2u);
        a = uint(int(array[uniforms[3].z & 3]) >> ((firstbitlow(d)) & 31));
        d ^= (uint(min(int(d), int(c))) & 1271278964u);
      } else {
        a += ((c + 87977232u) & array[d & 3]);
        v = uniforms[0].z;
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { uint t = a; a = b; b = t; }
        [branch] if (int((uniforms[1].z % (uniforms[2].z | 2))) >= int(uint(int(i0) >> (641u & 31)))) { break; }
      } }
    }
    break;
  }
  case 3: {
    a ^= uint(max(int(max(id, 32u)), int(uint(int(b) >> (b & 31)))));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (min(u, 255u) >= i0) {
        c = (-(c % (31u | 2)));
        b ^= a;
      }
    } }
    break;
  }
  }
  u += uniforms[1].z;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((uniforms[uniforms[0].z & 3].w ^ (uint(abs(int(v))))) & 1) == 0) { continue; }
    c += min(uint(max(int(id), int(id))), max(id, u));
    u ^= (uint(max(int(u), int(1924761227u))) >= (u & uniforms[0].z) ? (firstbithigh(v)) : (~v));
  } }
  v ^= uniforms[0].z;
  [forcecase] switch ((u & 3471372693u) & 7) {
  default: {
    v = (max(uniforms[2].z, 1306459652u) & (u | 64u));
    break;
  }
  case 6: {
    [forcecase] switch ((u ^ 3u) & 7) {
    case 2: {
      c += uint(max(int(id), int((b % (b | 2)))));
      [branch] if (((firstbithigh(v)) & 3) != ((a % (id | 2)) & 3)) {
        [branch] if ((id & 7) < 6) { u ^= u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= v;
      }
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int(b) < int((b | 64u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      v += uniforms[uint(int(uniforms[0].z) >> (u & 31)) & 3].w;
      break;
    }
    case 3: {
      d += (uint(max(int(c), int(1635444397u))) % ((reversebits(u)) | 2));
      u += ((v < uniforms[1].z ? u : uniforms[1].z) >> (uint(max(int(u), int(255u))) & 31));
      break;
    }
    }
    break;
  }
  case 3: {
    [branch] if (((((id ^ d) & 1) == 0 ? id : d) & 3) != ((~uniforms[1].z) & 3)) {
      [branch] if ((uint(min(int(uniforms[3].z), int(u))) & 3) != ((u * u) & 3)) {
        { uint t = d; d = c; c = t; }
        { uint t = d; d = a; a = t; }
        a = min(uniforms[1].z, (b % (255u | 2)));
      }
      [branch] if (a >= id) {
        v = uniforms[2].z;
        d += uint(int(c) >> (3849455541u & 31));
      } else {
        [branch] if (((a / (c | 1)) & 3) != ((c - 805351783u) & 3)) { v += ((int(u) >= int(uniforms[2].z) ? uniforms[3].z : v) << (899294928u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = (uint(abs(int((v ^ 3909758214u)))));
        v = u;
        c ^= ((c << (3606777307u & 31)) ^ id);
      }
    }
    c ^= (firstbitlow(array[c & 3]));
    break;
  }
  case 4: {
    [branch] if (min(id, id) >= a) {
      array[(c % (d | 2)) & 3] = ((c + 3492925063u) % (641u | 2));
      [branch] if ((b ^ b) < array[id & 3]) {
        b = (max(d, 2278998280u) * (uniforms[2].z / (c | 1)));
        d ^= (uint(max(int(c), int(0u))) << ((b | b) & 31));
        a = uint(int(max(d, 2200892248u)) >> (830767596u & 31));
        u ^= (firstbithigh((uniforms[2].z + u)));
      } else {
        c ^= (firstbithigh((((b ^ b) & 1) == 0 ? v : d)));
        u ^= (min(u, 65535u) * 3u);
      }
    } else {
      [forcecase] switch (a & 7) {
      case 5: {
        c ^= ((uniforms[1].z % (678699260u | 2)) & (int(a) >= int(id) ? uniforms[3].z : d));
        break;
      }
      case 6:
      default: {
        u ^= (-uint(max(int(u), int(u))));
        c += (uint(abs(int(uint(min(int(a), int(3222125565u)))))));
        break;
      }
      case 0:
      case 2: {
        c = (uint(abs(int(min(c, 410938056u)))));
        break;
      }
      }
      array[(countbits(d)) & 3] = (~min(a, b));
    }
    [forcecase] switch ((reversebits(b)) & 7) {
    case 5: {
      [branch] if ((((-a) ^ max(v, 3567521205u)) & 1) == 0) {
        u += (-v);
        v = uniforms[uniforms[u & 3].w & 3].w;
        b += v;
        array[b & 3] = min(d, v);
      }
      u = min((v % (v | 2)), (v << (2642355615u & 31)));
      break;
    }
    case 6: {
      [forcecase] switch ((b % (4294967280u | 2)) & 7) {
      case 0:
      case 6: {
        d ^= ((a * 31u) + (id - 7u));
        a ^= ((c - u) + (id >> (c & 31)));
        break;
      }
      }
      array[uint(min(int(c), int(b))) & 3] = ((~b) ^ array[b & 3]);
      break;
    }
    case 3: {
      { uint t = a; a = c; c = t; }
      break;
    }
    default:
    case 7: {
      { uint t = a; a = c; c = t; }
      b ^= a;
      break;
    }
    }
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((i0 - 5u) >= uint(int(u) >> (u & 31))) { continue; }
    } }
    break;
  }
  }
  [branch] if (((max(d, a) ^ max(b, 337672874u)) & 1) == 0) {
    c ^= b;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int(uint(min(int(v), int(i0)))) >= int(u)) { break; }
      [branch] if (((uniforms[i0 & 3].w ^ uint(int(v) >> (100902737u & 31))) & 1) == 0) { break; }
      v += uniforms[3].z;
    } }
  }
  a += ((-c) << ((c << (1201422878u & 31)) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 16) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 15) % 42];
  result[id] = r;
}
