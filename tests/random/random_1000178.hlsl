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
  d += ((-b) & (b ^ 5u));
  [forcecase] switch ((u | c) & 7) {
  default: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [forcecase] switch (v & 7) {
      case 3: {
        a ^= max((uint(abs(int(c)))), (countbits(id)));
        a ^= (array[id & 3] << ((int(c) < int(d) ? c : i0) & 31));
        break;
      }
      case 7: {
        c = id;
        v += uint(min(int((i0 ^ 1642917352u)), int(raw.Load((v & 63) * 4))));
        break;
      }
      case 4:
      case 0: {
        [branch] if ((uint(max(int(uniforms[0].z), int(v))) & 3) != (max(v, v) & 3)) { break; }
        break;
      }
      default: {
        { uint old; InterlockedExchange(slots[id], (id >> (id & 31)), old); a ^= old; }
        d += (reversebits((c + b)));
        break;
      }
      case 2: {
        [branch] if (int((i0 & 2466731999u)) < int(i0)) { { uint t = b; b = d; d = t; } break; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v = v;
        a ^= source[uint(max(int(id), int(c))) % 42].z;
        [branch] if (int(uint(int(i0) >> (2696837217u & 31))) < int((int(v) >= int(i0) ? i1 : i0))) { continue; }
      } }
      [branch] if ((d & 3) != ((id & u) & 3)) { c += c; continue; }
    } }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int(uint(int(id) >> (16u & 31))) >= int((b / (id | 1)))) {
        array[(v >> (1u & 31)) & 3] = uniforms[id & 3].w;
        array[b & 3] = max(typed[a & 63], min(a, a));
        [branch] if (u < (v / (u | 1))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= (firstbitlow((i0 + u)));
      } else {
        c += ((c >> (d & 31)) >> (32u & 31));
        [branch] if ((v >> (uniforms[0].z & 31)) >= (uniforms[2].z - v)) { continue; }
        u ^= u;
      }
    } }
    break;
  }
  case 3: {
    [forcecase] switch ((u >> (uniforms[2].z & 31)) & 7) {
    default: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c = (int((d >> (id & 31))) < int((-id)) ? uint(min(int(a), int(c))) : uint(min(int(a), int(v))));
      } }
      break;
    }
    case 0:
    case 2: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v ^= uint(min(int(uniforms[uniforms[3].z & 3].w), int(uniforms[2].z)));
      } }
      [branch] if ((u | 2582116745u) < uniforms[v & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 4: {
      u = (max(u, 0u) * (u % (2981751190u | 2)));
      break;
    }
    }
    c ^= (uint(min(int(b), int(3920357205u))) / (255u | 1));
    break;
  }
  case 7: {
    { uint old; InterlockedXor(slots[id], (c | 2147483648u), old); c ^= old; }
    array[((b & 3) != (a & 3) ? d : d) & 3] = (uniforms[v & 3].w - uint(min(int(a), int(d))));
    break;
  }
  case 5: {
    [branch] if ((id >> (4198718161u & 31)) >= b) {
      d += (c % (array[d & 3] | 2));
    }
    b += ((uint(max(int(v), int(3825173299u))) & 3) != ((u * 1371576459u) & 3) ? (c + 2179482956u) : a);
    break;
  }
  case 0: {
    [branch] if (a >= b) { v ^= uniforms[(uniforms[3].z + 3383476061u) & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  v ^= max((v % (v | 2)), 523859835u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((d << (203483114u & 31))) < int(c)) {
      { uint old; InterlockedAnd(slots[id], (reversebits(a)), old); d ^= old; }
      [branch] if (((uniforms[1].z & id) & 3) != ((d + 573323271u) & 3)) {
        c = ((-id) + (((d ^ d) & 1) == 0 ? c : b));
      }
      [branch] if ((reversebits(i0)) < min(a, a)) {
        c ^= d;
        u ^= v;
      } else {
        b = (a - uniforms[a & 3].w);
      }
    } else {
      [branch] if ((i0 < uniforms[3].z ? uniforms[2].z : u) < u) { continue; }
      d ^= (array[d & 3] - 2364245564u);
      [branch] if ((v - 916171407u) < v) {
        [branch] if ((d - id) >= raw.Load((d & 63) * 4)) { break; }
        u = uint(int(uint(max(int(u), int(v)))) >> (v & 31));
      } else {
        [branch] if ((d >> (d & 31)) >= (b - 16777215u)) { break; }
        c = (b + uint(min(int(id), int(3049365680u))));
        { uint old; InterlockedCompareExchange(slots[id], (c | 1887050225u), (v % (c | 2)), old); b ^= old; }
        v ^= ((uniforms[2].z & 3) != ((uint(abs(int(v)))) & 3) ? uniforms[3].z : (v >> (uniforms[2].z & 31)));
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        array[(firstbitlow(a)) & 3] = ((a & b) | 1777625243u);
      } }
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      array[c & 3] = array[array[b & 3] & 3];
      [branch] if (min(uniforms[1].z, v) < uint(int(u) >> (64u & 31))) {
        [branch] if ((v << (641u & 31)) >= max(d, d)) { break; }
        a = (min(c, 3u) * (i1 ^ c));
        v ^= ((i1 / (16u | 1)) | 2641501278u);
      } else {
        array[d & 3] = ((d - u) < array[d & 3] ? (-u) : (uint(abs(int(d)))));
        [branch] if ((id & 3) != ((i0 / (3515945584u | 1)) & 3)) { break; }
      }
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        v += u;
        a = c;
        d += ((d * a) % (1u | 2));
        u = (uint(int(i1) >> (32u & 31)) % ((v - i2) | 2));
      } }
      [branch] if ((max(b, 65u) & 3) != ((d & d) & 3)) {
        d += ((uint(abs(int(c)))) << (3227367318u & 31));
      }
    } }
    b ^= array[(id & b) & 3];
  } }
  array[(id * b) & 3] = typed[v & 63];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 25) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedXor(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[22], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 2) % 42];
  result[id] = r;
}
