cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = max((a % (v | 2)), (id ^ d));
  v = u;
  [branch] if (((v + 3250724480u) & 3) != (uint(int(id) >> (376355031u & 31)) & 3)) {
    d ^= (uint(abs(int((firstbitlow(id))))));
  } else {
    a ^= d;
  }
  [forcecase] switch ((c * b) & 7) {
  case 5:
  case 3: {
    [branch] if (int(min(u, 958728u)) < int((u * u))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = ((i0 & 16u) << ((c - c) & 31)); b ^= t; }
        u = ((i0 << (1u & 31)) >> (5u & 31));
        array[(d / (3066332881u | 1)) & 3] = ((d & 3) != ((id & a) & 3) ? v : (d / (b | 1)));
        array[min(a, 2114919548u) & 3] = uint(min(int(d), int(489957238u)));
      } }
      [branch] if ((((b | 2147483648u) ^ b) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a = (max(b, 1427245035u) / ((d - uniforms[3].z) | 1));
    } else {
      c = uint(int(array[a & 3]) >> ((c & a) & 31));
      [forcecase] switch (uint(max(int(id), int(b))) & 7) {
      default: {
        c += d;
        break;
      }
      case 1: {
        b = max(a, 1370101686u);
        c += ((v & 2895272305u) * (c / (255u | 1)));
        break;
      }
      case 0: {
        [branch] if ((v & 3) != ((int(uniforms[1].z) >= int(u) ? u : v) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 6:
      case 3: {
        d += (int((b % (a | 2))) < int(((b & 3) != (id & 3) ? b : b)) ? min(a, a) : uint(max(int(b), int(5u))));
        break;
      }
      }
      b = ((a / (255u | 1)) - uint(int(b) >> (421579737u & 31)));
    }
    [branch] if (b >= (firstbitlow(a))) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { uint t = d; d = c; c = t; }
        { uint t = c; c = b; b = t; }
        { precise uint t = ((id ^ b) - 3544043916u); a += t; }
      } }
      a ^= uint(min(int((uniforms[3].z * 3379824241u)), int((a & 2147483648u))));
      c = b;
    } else {
      c += ((d >> (b & 31)) + uint(min(int(b), int(v))));
      { precise uint t = uint(max(int(uint(max(int(c), int(b)))), int((uniforms[0].z % (id | 2))))); a = t; }
      array[(b % (16u | 2)) & 3] = (int(a) < int(u) ? (uint(abs(int(id)))) : (-c));
      a = (min(d, 2691726276u) + (b << (id & 31)));
    }
    break;
  }
  case 4: {
    [forcecase] switch (uint(min(int(d), int(a))) & 7) {
    case 6: {
      [branch] if ((v << (3847132219u & 31)) < (u & v)) {
        c += (uint(int(b) >> (2896563739u & 31)) >> ((d & 2u) & 31));
        [branch] if ((int(c) >= int(d) ? v : uniforms[2].z) >= array[c & 3]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[min(c, 0u) & 3] = (max(b, 1824976193u) & (d * v));
        { precise uint t = ((a - id) >> (((id & 7) < 3 ? c : v) & 31)); a = t; }
      } else {
        { uint t = b; b = d; d = t; }
        [branch] if (uint(int(uniforms[1].z) >> (493894451u & 31)) < uint(int(u) >> (3320704081u & 31))) { v = (uniforms[u & 3].w >> (787187799u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = d; b = t; }
        { precise uint t = d; b = t; }
      }
      u = (max(uniforms[3].z, 1897654821u) >= (v - 65535u) ? (v >> (65u & 31)) : (v | uniforms[0].z));
      break;
    }
    case 4:
    default:
    case 3:
    case 0: {
      [forcecase] switch (min(d, 3949483790u) & 7) {
      case 6: {
        { precise uint t = uint(max(int(uniforms[v & 3].w), int((b * 641u)))); c ^= t; }
        break;
      }
      case 1:
      case 2: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 7:
      default:
      case 3: {
        d ^= (int(d) < int((firstbithigh(id))) ? (id >> (c & 31)) : max(b, 2342737872u));
        break;
      }
      }
      [branch] if (((int(b) >= int(c) ? a : a) & 3) != ((b - 2626355292u) & 3)) {
        [branch] if (uniforms[b & 3].w < uint(int(c) >> (id & 31))) { v ^= (reversebits(uint(min(int(uniforms[2].z), int(1140040865u))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += (max(b, b) << (31u & 31));
        d = b;
        d += array[uint(min(int(b), int(4100535714u))) & 3];
      } else {
        array[max(a, 16777215u) & 3] = uint(max(int((a / (1399480291u | 1))), int(1143861495u)));
        d = ((int(id) < int(a) ? d : b) & b);
        array[(b - 2147483647u) & 3] = (d < uint(min(int(c), int(5u))) ? (v >> (c & 31)) : c);
        [branch] if (int((firstbitlow(v))) >= int(max(u, 3366517125u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    }
    { precise uint t = ((a ^ uniforms[2].z) << (b & 31)); c ^= t; }
    break;
  }
  case 6: {
    array[min(d, b) & 3] = (uint(abs(int((int(c) >= int(u) ? v : d)))));
    array[(b * a) & 3] = min((b >= id ? id : b), (b >> (d & 31)));
    break;
  }
  case 7: {
    [forcecase] switch (u & 7) {
    case 7: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = b; b = d; d = t; }
        [branch] if (((int(a) < int(d) ? a : d) & 3) != ((u / (4177789722u | 1)) & 3)) { break; }
        { precise uint t = ((((id ^ u) & 1) == 0 ? d : d) ^ c); d += t; }
        { precise uint t = (int(uint(int(1e-3))) >= int((b ^ 65535u)) ? (uniforms[1].z >> (id & 31)) : (b >> (id & 31))); d += t; }
      } }
      { precise uint t = (-u); b ^= t; }
      break;
    }
    case 4:
    case 6:
    case 5: {
      { precise uint t = uint(min(int(uint(asfloat(a))), int((firstbithigh(v))))); a ^= t; }
      c ^= b;
      break;
    }
    }
    c += a;
    break;
  }
  }
  [branch] if ((((id & 3) != (c & 3) ? id : c) & 3) != (b & 3)) {
    array[(b | id) & 3] = (id % ((v - id) | 2));
    { precise uint t = array[uint(min(int(c), int(b))) & 3]; d ^= t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      b ^= id;
    } }
    d ^= uniforms[(id % (3563748642u | 2)) & 3].w;
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 36) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 41) % 42];
  result[id] = r;
}
