cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((id << (4082123741u & 31)) & 7) {
  default: {
    c = ((id - 5u) / ((a | b) | 1));
    [branch] if (max(id, 96718119u) < id) {
      d = (uint(int(d) >> (3443912217u & 31)) + 1041733241u);
      u += v;
    } else {
      v = source[(uniforms[1].z << (u & 31)) % 42].y;
      a ^= (c ^ (-id));
    }
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (((i0 - u) & 3) != ((int(u) < int(v) ? uniforms[1].z : u) & 3)) { continue; }
      [branch] if ((id & 7) < 4) { v ^= ((u >= v ? i0 : i0) >= v ? min(u, 0u) : (v % (i0 | 2))); break; }
    } }
    [forcecase] switch ((int(uniforms[3].z) >= int(uniforms[3].z) ? u : v) & 7) {
    case 7: {
      [forcecase] switch ((d % (65535u | 2)) & 7) {
      case 6: {
        d += raw.Load(((c ^ c) & 63) * 4);
        break;
      }
      case 0: {
        b ^= ((reversebits(c)) * 4294967280u);
        { uint t = a; a = b; b = t; }
        break;
      }
      default: {
        d ^= (typed[b & 63] % ((u + 4036957112u) | 2));
        break;
      }
      case 7: {
        c += min(id, (d / (c | 1)));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        c = uint(min(int(max(a, 729513668u)), int(1019639630u)));
      } }
      break;
    }
    default: {
      v ^= (u / ((firstbitlow(u)) | 1));
      d += d;
      break;
    }
    case 0: {
      v = (firstbithigh(typed[v & 63]));
      [branch] if (((c | d) & 3) != ((id % (id | 2)) & 3)) {
        array[uint(max(int(d), int(4056009436u))) & 3] = d;
        a += array[(c * a) & 3];
      } else {
        { uint old; InterlockedCompareExchange(slots[id], source[d % 42].w, (b ^ c), old); c ^= old; }
        b = (countbits(((d & 3) != (d & 3) ? b : id)));
      }
      break;
    }
    }
    break;
  }
  case 4: {
    { uint old; InterlockedAdd(slots[id], uint(int(d) >> (4294967295u & 31)), old); c ^= old; }
    u ^= uniforms[(v / (4294967295u | 1)) & 3].w;
    break;
  }
  }
  u = (uint(min(int(uniforms[1].z), int(v))) + uniforms[1].z);
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      a += a;
      [forcecase] switch ((v << (uniforms[1].z & 31)) & 7) {
      case 7:
      case 1: {
        [branch] if (int((i0 - uniforms[2].z)) < int(uniforms[i0 & 3].w)) { v = source[(i0 ^ v) % 42].z; break; }
        { uint old; InterlockedMax(slots[id], (a % (32u | 2)), old); c ^= old; }
        break;
      }
      default: {
        d += uint(min(int((uint(abs(int(d))))), int(844759968u)));
        break;
      }
      }
      [branch] if (int((a - d)) < int(raw.Load((b & 63) * 4))) { continue; }
      [branch] if (int(raw.Load((id & 63) * 4)) < int(c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((id & 7) < 1) { d ^= ((a ^ b) - 3041256281u); continue; }
    } }
    [branch] if (int((i0 + d)) < int((uniforms[0].z * 3062530129u))) { break; }
    [branch] if (int((u | id)) >= int(raw.Load((v & 63) * 4))) {
      [branch] if (uniforms[i0 & 3].w >= uint(min(int(i0), int(16777215u)))) { break; }
      [branch] if (((a * id) & 3) != (uint(min(int(v), int(c))) & 3)) { { uint t = b; b = a; a = t; } break; }
      [branch] if (((i0 ^ 255u) & 3) != (u & 3)) { a += (uniforms[b & 3].w + (u - 2971385572u)); continue; }
    }
  } }
  b ^= ((c ^ 3069176744u) - 1346896999u);
  c = (int(c) >= int((-b)) ? a : (b ^ 3u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
