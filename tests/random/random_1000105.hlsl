cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((a & 3) != ((v % (65535u | 2)) & 3)) {
    { precise uint t = (-d); b ^= t; }
    [branch] if (int(source[u % 42].w) < int(uniforms[u & 3].w)) {
      { uint old; InterlockedOr(slots[id], (id << (id & 31)), old); b ^= old; }
      [forcecase] switch ((((uniforms[2].z ^ u) & 1) == 0 ? u : v) & 7) {
      case 5: {
        { uint old; InterlockedCompareExchange(slots[id], (b ^ c), array[v & 3], old); d ^= old; }
        { precise uint t = (2.5e9 <= (round(min(float(d), float(int(a))))) ? b : 2714824292u); b ^= t; }
        break;
      }
      case 1: {
        b += (reversebits((u | 2804371984u)));
        break;
      }
      default: {
        v ^= uint(min(int(uniforms[3].z), int(v)));
        c = d;
        break;
      }
      }
    }
    [branch] if ((((~id) ^ b) & 1) == 0) {
      array[source[id % 42].y & 3] = uint(min(int((b - c)), int(4294967295u)));
      array[d & 3] = uint(min(int(source[uniforms[0].z % 42].y), int(raw.Load((c & 63) * 4))));
      b = array[uint(max(int(u), int(a))) & 3];
      b ^= max((c | 31u), (a ^ d));
    } else {
      [branch] if ((((uniforms[2].z >> (774365585u & 31)) ^ ((u & 3) != (uniforms[1].z & 3) ? v : v)) & 1) == 0) { { uint t = b; b = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { uint t = a; a = b; b = t; }
    }
    a += uniforms[3].z;
  } else {
    d ^= (id << (4294967295u & 31));
  }
  [forcecase] switch (v & 7) {
  case 4: {
    b ^= uint(min(int(max(a, uniforms[3].z)), int((d - 990109785u))));
    { uint t = d; d = b; b = t; }
    break;
  }
  case 7: {
    [branch] if (int(id) >= int((countbits(b)))) { { precise uint t = (asfloat(a) == float(b) ? b : 1698183662u); c ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 5: {
    [forcecase] switch ((u ^ uniforms[0].z) & 7) {
    default: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = ((int(c) >= int(c) ? id : a) % ((a - 648134293u) | 2));
      } }
      break;
    }
    case 7: {
      b = (d * (a - 4054228620u));
      { precise uint t = uint((min(float(d), float(c)) * (float(b) * float(c)) + min(asfloat(id), float(int(id))))); a += t; }
      break;
    }
    case 2: {
      [branch] if ((id & 7) < 3) {
        a += c;
        [branch] if ((id & 3) != ((c + 2686373655u) & 3)) { { uint old; InterlockedXor(slots[id], raw.Load((b & 63) * 4), old); c ^= old; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = b; b = a; a = t; }
        { uint t = d; d = a; a = t; }
      }
      break;
    }
    case 4: {
      c += uint(min(int(uint(min(int(u), int(3061201530u)))), int(64u)));
      break;
    }
    }
    break;
  }
  case 0: {
    b ^= ((a + c) * 64u);
    [forcecase] switch ((id % (d | 2)) & 7) {
    default: {
      b ^= source[(a - d) % 42].x;
      v = v;
      break;
    }
    case 5: {
      [branch] if (int((v / (v | 1))) >= int(max(uniforms[1].z, uniforms[3].z))) {
        { uint old; InterlockedAdd(slots[id], (a - b), old); d ^= old; }
        c += (min(uniforms[3].z, id) - array[d & 3]);
      }
      array[raw.Load((id & 63) * 4) & 3] = uint(max(int(d), int(uniforms[c & 3].w)));
      break;
    }
    case 1: {
      array[d & 3] = ((id >> (4294967280u & 31)) / (uint(int(id) >> (d & 31)) | 1));
      break;
    }
    case 2: {
      d = array[id & 3];
      break;
    }
    }
    break;
  }
  }
  [branch] if ((u < uniforms[1].z ? id : c) < (c ^ 2709919610u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c += ((id & 7) < 2 ? (id - 3u) : uint(int(id) >> (2295741782u & 31)));
  [branch] if ((~v) < u) {
    c += (((d & 3) != (c & 3) ? id : b) % (16u | 2));
    [branch] if ((array[uniforms[1].z & 3] & 3) != (((id & 7) < 3 ? b : d) & 3)) {
      v = (typed[u & 63] << ((-v) & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a ^= ((c / (832845809u | 1)) >> ((b >> (c & 31)) & 31));
        [branch] if ((uint(int(i0) >> (uniforms[0].z & 31)) & 3) != ((int(u) >= int(uniforms[0].z) ? uniforms[2].z : u) & 3)) { d += ((b & a) & raw.Load((a & 63) * 4)); break; }
      } }
    } else {
      { uint t = d; d = c; c = t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b += ((a << (31u & 31)) * array[i0 & 3]);
        { uint old; InterlockedXor(slots[id], b, old); c ^= old; }
        b = v;
        [branch] if (int(a) < int(array[a & 3])) { break; }
      } }
      b += uint(int((d >> (c & 31))) >> (821134808u & 31));
      [branch] if (int(raw.Load((d & 63) * 4)) < int((uint(abs(int(b)))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    [forcecase] switch ((u | 1009116820u) & 7) {
    case 2: {
      { precise uint t = (1e-3 == (float(c & 0xFFFF) * 0.25) ? uniforms[2].z : 79613125u); c += t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[typed[a & 63] & 3] = (countbits(uint(min(int(b), int(4294967295u)))));
        [branch] if (((v | 31u) & 3) != (uniforms[i0 & 3].w & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a += (int(b) < int(array[b & 3]) ? max(a, d) : (firstbithigh(a)));
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint old; InterlockedAdd(slots[id], (c & b), old); b ^= old; }
        { uint t = d; d = a; a = t; }
      } }
      break;
    }
    case 7: {
      b ^= (a * uniforms[b & 3].w);
      break;
    }
    case 4: {
      [branch] if ((uint(abs(int(a)))) >= uint(int(a) >> (u & 31))) {
        { precise uint t = uint(float(int(d))); c += t; }
        [branch] if (int(u) < int(uint(min(int(u), int(7u))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = a; a = c; c = t; }
        u = u;
      } else {
        c ^= (a + (uniforms[1].z - 65u));
        v = (reversebits((reversebits(u))));
      }
      break;
    }
    }
  }
  array[d & 3] = (int((d % (v | 2))) < int(array[id & 3]) ? v : min(b, 2775729025u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
