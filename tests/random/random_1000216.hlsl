cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b = (v & 3954509610u);
    [branch] if ((id & 7) < 1) { a ^= (uint(int(v) >> (16777215u & 31)) / ((b ^ u) | 1)); break; }
  } }
  c += b;
  c ^= ((countbits(a)) + 641u);
  [forcecase] switch (id & 7) {
  case 3: {
    b += ((v | 1797608944u) * 837664069u);
    [forcecase] switch ((a ^ d) & 7) {
    case 1:
    case 7:
    case 5: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c += (firstbithigh((d << (340690140u & 31))));
        [branch] if (((uint(max(int(i0), int(u))) ^ uniforms[3].z) & 1) == 0) { c += (reversebits(d)); continue; }
        c ^= (max(v, 4294967295u) & min(a, a));
      } }
      [branch] if ((id & 7) < 3) { array[(d * 779538u) & 3] = (((id & 7) < 6 ? u : b) % (array[uniforms[2].z & 3] | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = (int(a) < int(((id & 7) < 3 ? a : a)) ? (id * b) : (c / (c | 1))); d ^= t; }
        a ^= (-(id >> (a & 31)));
        a = id;
      } }
      break;
    }
    default: {
      [branch] if (int((id ^ a)) >= int((d % (d | 2)))) {
        { uint t = d; d = c; c = t; }
        array[(a & b) & 3] = (uint(min(int(d), int(641u))) + uint(min(int(c), int(2921958169u))));
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u ^= uniforms[(uniforms[3].z / (7u | 1)) & 3].w;
        c = ((c << (4141374251u & 31)) ^ (reversebits(id)));
        [branch] if (max(u, v) >= (u & 4232947357u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((a & 3) != ((a & 4294967295u) & 3)) { continue; }
      } }
      break;
    }
    case 6: {
      a = (c >> (170260180u & 31));
      [forcecase] switch (uint(int(v) >> (u & 31)) & 7) {
      case 6: {
        a = min(b, (c - 2972937879u));
        break;
      }
      case 5: {
        a += uint(max(int(a), int(1149198978u)));
        array[(v / (a | 1)) & 3] = ((d + 2806043187u) * ((id & 7) < 3 ? c : v));
        break;
      }
      case 2: {
        c ^= uniforms[array[b & 3] & 3].w;
        { uint t = c; c = b; b = t; }
        break;
      }
      }
      break;
    }
    }
    break;
  }
  default: {
    { precise uint t = ((a ^ d) >> (1276221663u & 31)); a += t; }
    [forcecase] switch (d & 7) {
    case 2: {
      [branch] if ((((((c ^ a) & 1) == 0 ? b : id) ^ ((id & 7) < 3 ? a : v)) & 1) == 0) { { precise uint t = (min(v, d) * 5u); a += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 4:
    case 7: {
      b += uint(max(int(min(b, a)), int((int(a) >= int(c) ? b : id))));
      break;
    }
    default: {
      { uint t = b; b = c; c = t; }
      [branch] if ((c & id) >= d) {
        { precise uint t = (min(d, 116476248u) + ((c & 3) != (c & 3) ? d : uniforms[2].z)); a += t; }
        a += uint(max(int(array[id & 3]), int(436593777u)));
        v ^= ((countbits(v)) / (64u | 1));
        { uint t = d; d = a; a = t; }
      }
      break;
    }
    case 3: {
      [forcecase] switch (a & 7) {
      case 3: {
        d = (int(min(d, 1u)) >= int((d & a)) ? (b ^ a) : (u & 4150552796u));
        v = v;
        break;
      }
      case 1:
      case 5: {
        b += ((c | 31u) & (c * d));
        break;
      }
      default:
      case 2: {
        { precise uint t = array[array[a & 3] & 3]; d += t; }
        c += uint(int((reversebits(u))) >> (32u & 31));
        break;
      }
      case 0: {
        a ^= b;
        break;
      }
      }
      [branch] if (int((firstbithigh(c))) < int(max(c, 3730440959u))) {
        b += a;
        c ^= ((b + a) ^ d);
        { precise uint t = a; b = t; }
        { precise uint t = min(d, (c * 3812373130u)); c ^= t; }
      } else {
        a += (b + max(d, d));
        { uint old; InterlockedMin(slots[id], uint(min(int(uniforms[2].z), int(b))), old); c ^= old; }
      }
      break;
    }
    case 5: {
      [branch] if ((((u & 3) != (id & 3) ? d : a) & 3) != ((uint(abs(int(d)))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (a & 7) {
      default: {
        { uint t = b; b = a; a = t; }
        break;
      }
      case 2:
      case 1: {
        b = min((c >> (id & 31)), (u % (c | 2)));
        break;
      }
      }
      break;
    }
    }
    break;
  }
  case 0: {
    v += ((u | v) | 1701917372u);
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(max(id, i0)) < int((a << (2147483648u & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    break;
  }
  case 4: {
    [branch] if ((-uniforms[0].z) >= u) {
      array[uniforms[id & 3].w & 3] = (v & 600940356u);
    } else {
      b += c;
      [branch] if ((id & 7) < 5) {
        v = (uint(int(v) >> (385879822u & 31)) >> ((countbits(v)) & 31));
        v += uniforms[0].z;
      } else {
        array[(c & b) & 3] = uint(int((firstbitlow(d))) >> ((a % (v | 2)) & 31));
      }
      a ^= uint(min(int(uniforms[id & 3].w), int(5u)));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = (i0 | (uniforms[2].z << (id & 31))); b ^= t; }
        c = uint(int((c + d)) >> (1393159935u & 31));
      } }
    }
    a = (min(d, id) | (d ^ a));
    break;
  }
  case 1: {
    d += uniforms[array[a & 3] & 3].w;
    break;
  }
  }
  array[(v * c) & 3] = id;
  u = (~(u >> (3178403871u & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 20) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAdd(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[34], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 41) % 42];
  result[id] = r;
}
