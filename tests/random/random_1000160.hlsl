cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((b % (31u | 2)) & 7) {
  case 2:
  case 1: {
    [forcecase] switch ((a * 2147483648u) & 7) {
    case 0: {
      array[uint(int(uniforms[0].z) >> (id & 31)) & 3] = ((d << (c & 31)) & 4008998561u);
      [forcecase] switch (c & 7) {
      case 4:
      case 1: {
        u ^= ((v & 3) != (uniforms[3].z & 3) ? (firstbithigh(u)) : min(u, uniforms[1].z));
        break;
      }
      case 2: {
        u = uint(max(int((countbits(uniforms[2].z))), int(255u)));
        { uint t = c; c = b; b = t; }
        break;
      }
      case 5: {
        v ^= (uint(int(v) >> (178415066u & 31)) >> (v & 31));
        break;
      }
      case 6: {
        array[d & 3] = (countbits(array[u & 3]));
        break;
      }
      }
      break;
    }
    case 7: {
      [branch] if (int(u) >= int(uniforms[u & 3].w)) {
        c ^= array[uint(min(int(uniforms[1].z), int(d))) & 3];
        u ^= uniforms[2].z;
        v += ((v * u) % (uniforms[uniforms[0].z & 3].w | 2));
      }
      break;
    }
    case 1:
    default: {
      b += u;
      a ^= c;
      break;
    }
    case 2: {
      [forcecase] switch ((a ^ a) & 7) {
      case 1:
      case 3: {
        u ^= u;
        break;
      }
      case 2: {
        v = ((v + 565694545u) * uint(int(uniforms[1].z) >> (3684274616u & 31)));
        break;
      }
      default: {
        c += v;
        [branch] if (((uniforms[0].z / (u | 1)) & 3) != ((firstbithigh(v)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      v += ((uniforms[1].z - v) << (2u & 31));
      break;
    }
    }
    break;
  }
  case 7: {
    v ^= u;
    break;
  }
  case 5:
  case 4: {
    a += id;
    break;
  }
  }
  [branch] if (((id ^ c) & 1) == 0) { v += (-uniforms[uniforms[0].z & 3].w); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((uint(int(id) >> (644358878u & 31)) & 3) != (min(b, c) & 3)) {
    [branch] if (((b + b) & 3) != (a & 3)) {
      [branch] if (int(a) >= int((u * id))) {
        { uint t = c; c = b; b = t; }
        u += u;
        b = ((d << (v & 31)) * (u / (c | 1)));
      } else {
        { uint t = a; a = d; d = t; }
        [branch] if (int((int(b) >= int(b) ? c : v)) >= int((id << (1u & 31)))) { v = uint(min(int((reversebits(v))), int(uint(int(v) >> (3670003619u & 31))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += (firstbithigh((id << (3560902346u & 31))));
        c = ((u / (a | 1)) >> ((c / (255u | 1)) & 31));
      }
      v += (((v & 240055553u) & 3) != (min(v, u) & 3) ? u : min(v, v));
      [branch] if (a >= max(a, c)) { c ^= max((b ^ 220864116u), 2027113198u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u ^= (max(v, v) & 2736895389u);
    } else {
      c += ((d << (a & 31)) - 4034821974u);
      a = min((id < u ? c : id), 1019225266u);
      u ^= uint(max(int((v - v)), int(uniforms[1].z)));
    }
  } else {
    array[(a | c) & 3] = ((c % (1u | 2)) - 385789301u);
  }
  [forcecase] switch ((uniforms[0].z >> (5u & 31)) & 7) {
  case 0:
  case 3:
  case 4: {
    a ^= ((countbits(v)) >= (c < b ? d : c) ? d : uniforms[id & 3].w);
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((reversebits(b)) & 3) != ((a & d) & 3)) { continue; }
      [branch] if (int(b) < int(c)) { u += v; break; }
    } }
    b += ((c + 1u) >> (646833873u & 31));
    break;
  }
  }
  [branch] if ((((((b ^ c) & 1) == 0 ? a : c) ^ (c | 554692833u)) & 1) == 0) {
    [branch] if ((((b - 497195215u) ^ id) & 1) == 0) {
      [branch] if ((~v) < (uniforms[3].z / (u | 1))) {
        u = (uniforms[3].z << (u & 31));
        v ^= v;
        v = min(uint(max(int(uniforms[3].z), int(uniforms[2].z))), (int(v) >= int(v) ? u : v));
        b = uint(min(int(b), int(4294967280u)));
      } else {
        array[(id | 64u) & 3] = a;
        b += a;
        a ^= ((d & 3u) >> (516185945u & 31));
        d += ((c << (id & 31)) + array[a & 3]);
      }
      b ^= ((id << (id & 31)) / ((firstbitlow(b)) | 1));
      { uint t = a; a = d; d = t; }
      v = ((uniforms[3].z < uniforms[0].z ? v : uniforms[3].z) & (v >= u ? uniforms[1].z : u));
    } else {
      [branch] if ((u << (1814532202u & 31)) >= (uniforms[3].z * u)) {
        d += uint(min(int(min(a, id)), int((b % (387047225u | 2)))));
        u ^= (uniforms[0].z >> (max(u, 3028763360u) & 31));
      } else {
        v ^= max(uint(min(int(v), int(u))), 3926370237u);
        v += ((u * v) & (v << (2475891156u & 31)));
        u = u;
      }
      d ^= max((a % (c | 2)), uniforms[3].z);
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v ^= (uint(max(int(v), int(32u))) < (u - uniforms[2].z) ? min(v, 16777215u) : uint(min(int(uniforms[1].z), int(u))));
      } }
      b ^= (countbits((id >> (d & 31))));
    }
    v += uniforms[2].z;
  } else {
    { uint t = c; c = a; a = t; }
    c += ((c % (id | 2)) >> (771677421u & 31));
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((a / (641u | 1)) >= (a + c)) { v += (min(u, 1604666770u) * (uniforms[2].z << (i0 & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
