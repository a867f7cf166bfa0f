cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += ((firstbithigh(d)) ^ 2208222008u);
  [forcecase] switch ((v >> (uniforms[1].z & 31)) & 7) {
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [forcecase] switch (array[uniforms[1].z & 3] & 7) {
      case 1:
      case 7: {
        c += uint(min(int((a / (3000059585u | 1))), int(2545462920u)));
        break;
      }
      case 3:
      case 0: {
        u += ((reversebits(u)) ^ (v & 4294967280u));
        break;
      }
      case 5: {
        u += (max(v, 2403704575u) / (3633932262u | 1));
        break;
      }
      default: {
        { uint t = c; c = b; b = t; }
        break;
      }
      }
      d = d;
    } }
    break;
  }
  case 2: {
    array[uint(int(b) >> (b & 31)) & 3] = d;
    break;
  }
  case 5:
  case 3: {
    u += (typed[v & 63] >= (v >> (v & 31)) ? uniforms[uniforms[3].z & 3].w : uint(int(v) >> (v & 31)));
    v = uniforms[v & 3].w;
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      c ^= max(d, v);
    } }
    break;
  }
  default: {
    [branch] if ((v / (4234114989u | 1)) >= (v - 757963888u)) {
      array[(b & d) & 3] = (id / (3458573568u | 1));
      [branch] if (int((b - c)) < int(array[d & 3])) {
        c = a;
        array[(id / (1453695116u | 1)) & 3] = raw.Load((uint(min(int(c), int(1440278357u))) & 63) * 4);
        c ^= (~array[b & 3]);
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c += uint(int(uniforms[a & 3].w) >> (uint(min(int(b), int(c))) & 31));
        b = uint(min(int((d | 1515490122u)), int(array[d & 3])));
        b = (min(c, b) | array[i0 & 3]);
      } }
    }
    b ^= a;
    break;
  }
  }
  d = array[uniforms[1].z & 3];
  c += uniforms[3].z;
  [forcecase] switch ((u >> (v & 31)) & 7) {
  case 0: {
    [branch] if (int((id * 557304563u)) >= int(source[c % 42].y)) {
      [forcecase] switch (uint(min(int(v), int(1826435402u))) & 7) {
      case 6:
      case 1:
      case 3: {
        c += a;
        break;
      }
      default: {
        v = uint(int(uniforms[uniforms[3].z & 3].w) >> (u & 31));
        break;
      }
      case 2: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 0: {
        b = source[(int(id) < int(c) ? b : a) % 42].y;
        b ^= uniforms[uint(int(v) >> (5u & 31)) & 3].w;
        break;
      }
      }
      [forcecase] switch ((a - u) & 7) {
      default: {
        c = (max(b, 255u) ^ (id / (c | 1)));
        u += uniforms[3].z;
        break;
      }
      case 3: {
        d = uniforms[uint(int(id) >> (id & 31)) & 3].w;
        break;
      }
      case 7: {
        b += (((id & 7) < 3 ? id : id) * uint(max(int(id), int(b))));
        break;
      }
      }
    } else {
      c = id;
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        b = max(typed[d & 63], 59055862u);
        [branch] if (int((uniforms[2].z - b)) < int((b % (d | 2)))) { continue; }
        [branch] if ((id >> (1949815785u & 31)) < b) { break; }
        u += uniforms[0].z;
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        u = ((i0 % (u | 2)) % ((i0 ^ 255u) | 2));
        u = (min(v, i0) - uint(max(int(uniforms[2].z), int(u))));
        array[array[c & 3] & 3] = ((i0 % (id | 2)) * (b ^ d));
        a += (a / (d | 1));
      } }
      u ^= uint(min(int((u << (uniforms[2].z & 31))), int((((uniforms[1].z ^ v) & 1) == 0 ? u : uniforms[1].z))));
    }
    b ^= (uint(int(v) >> (4294967295u & 31)) % (2216213891u | 2));
    break;
  }
  default: {
    { uint old; InterlockedMax(slots[id], array[u & 3], old); a ^= old; }
    { uint t = d; d = a; a = t; }
    break;
  }
  case 6: {
    [branch] if ((u & 3) != (max(uniforms[0].z, uniforms[2].z) & 3)) {
      [branch] if ((u * uniforms[0].z) >= max(v, 485405773u)) {
        v += uniforms[1].z;
      }
    } else {
      { uint t = a; a = d; d = t; }
      { uint t = a; a = d; d = t; }
      d += (countbits((c < d ? a : d)));
      [forcecase] switch ((-d) & 7) {
      case 5: {
        a += ((d << (id & 31)) * uint(max(int(a), int(uniforms[3].z))));
        break;
      }
      default:
      case 6: {
        a = id;
        c += v;
        break;
      }
      }
    }
    [branch] if ((c - a) < (d >> (a & 31))) {
      [branch] if ((((-c) ^ (firstbithigh(id))) & 1) == 0) {
        d = (c % ((v / (65u | 1)) | 2));
        [branch] if ((((u - v) ^ (u | v)) & 1) == 0) { c = d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } else {
      a ^= max(id, array[d & 3]);
      array[(countbits(c)) & 3] = (uint(min(int(v), int(4294967280u))) / (0u | 1));
      [branch] if (int(raw.Load((u & 63) * 4)) < int(uint(max(int(v), int(u))))) {
        array[(b % (b | 2)) & 3] = (uint(min(int(d), int(2421882205u))) >> (1962155305u & 31));
        u = (~(uniforms[3].z >= u ? v : v));
      }
      b += ((firstbitlow(u)) * 16u);
    }
    break;
  }
  case 2: {
    array[(a * 617110243u) & 3] = (min(b, id) - 1010172434u);
    [branch] if (v < (u + 2147483647u)) {
      [branch] if ((b + 2702292233u) < (uint(abs(int(v))))) {
        u += (firstbitlow((v >> (u & 31))));
      }
    } else {
      [forcecase] switch (uniforms[0].z & 7) {
      default: {
        c = ((id << (d & 31)) % (min(c, c) | 2));
        break;
      }
      case 0: {
        [branch] if ((id ^ 2u) < (c << (uniforms[0].z & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = c; c = d; d = t; }
        break;
      }
      case 4: {
        b ^= (~(d | b));
        array[(uniforms[1].z - 7u) & 3] = min(b, uint(int(uniforms[2].z) >> (b & 31)));
        break;
      }
      case 2: {
        c += u;
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[(b + 3908419582u) & 3] = id;
        [branch] if ((d ^ 16u) >= (b >> (a & 31))) { break; }
        a = max((firstbithigh(b)), (firstbithigh(v)));
      } }
      [branch] if (((a ^ (d ^ 255u)) & 1) == 0) {
        { uint old; InterlockedMin(slots[id], a, old); c ^= old; }
      }
      [branch] if ((v / (uniforms[2].z | 1)) < (int(uniforms[2].z) < int(v) ? uniforms[1].z : uniforms[3].z)) {
        c = b;
        d += (a - id);
        a = b;
        b += ((d | 2686288868u) & ((id & 7) < 5 ? u : d));
      }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      [branch] if ((reversebits(v)) >= (b >> (c & 31))) { break; }
    } }
    [branch] if ((firstbithigh(id)) >= (b | 2035983529u)) { c += uint(min(int(array[id & 3]), int((uniforms[3].z < b ? v : a)))); continue; }
    u = uint(max(int(uniforms[1].z), int(uniforms[u & 3].w)));
    v = (uint(abs(int(uint(min(int(uniforms[0].z), int(3153892331u)))))));
  } }
  u += u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 18) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAnd(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[20], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 13) % 42];
  result[id] = r;
}
