cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(id) >= int((-d))) { a += (-(b - id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v = ((uniforms[3].z / (208149429u | 1)) >> (5u & 31));
  d += (reversebits(min(v, 255u)));
  c = (array[u & 3] % ((uint(abs(int(c)))) | 2));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((reversebits(u)) < (int(i0) >= int(v) ? v : v)) {
      c ^= (reversebits(a));
      b = (firstbitlow(max(d, d)));
      [branch] if (int(uint(max(int(u), int(i0)))) >= int(uint(int(u) >> (7u & 31)))) { continue; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (int((i0 | 5u)) >= int(uniforms[u & 3].w)) { b += ((d ^ 4294967295u) ^ 4294967280u); continue; }
        { uint t = b; b = d; d = t; }
        { precise uint t = (max(d, d) / (2981973282u | 1)); b = t; }
        b += uint(max(int((b >= id ? d : a)), int((d | a))));
      } }
      a ^= (max(i0, 535318884u) | (firstbithigh(b)));
    }
    [branch] if (((c | d) & 3) != ((a << (id & 31)) & 3)) { break; }
    c = ((u & 1u) & 1074675870u);
  } }
  [forcecase] switch ((v << (3246218454u & 31)) & 7) {
  case 0: {
    [forcecase] switch ((uniforms[2].z >> (id & 31)) & 7) {
    case 0: {
      d = min((a >> (4294967280u & 31)), (c >= d ? b : id));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { precise uint t = ((i0 / (1565095129u | 1)) - (c << (480975560u & 31))); a = t; }
        { uint t = a; a = d; d = t; }
        { precise uint t = ((d / (d | 1)) + uint(max(int(b), int(2147483647u)))); d += t; }
      } }
      break;
    }
    case 6: {
      [forcecase] switch ((reversebits(u)) & 7) {
      case 6: {
        b = c;
        b += id;
        break;
      }
      case 2:
      case 5: {
        { precise uint t = (b + 3475183393u); c += t; }
        break;
      }
      case 7: {
        d ^= uniforms[(id * 7u) & 3].w;
        break;
      }
      case 3: {
        { precise uint t = id; c ^= t; }
        break;
      }
      }
      d ^= ((id ^ c) + (id % (1863289806u | 2)));
      break;
    }
    default: {
      [branch] if ((id & 7) < 1) {
        a = (uint(abs(int(array[id & 3]))));
      }
      [branch] if (int(v) < int((u - 3975478219u))) {
        [branch] if (uint(max(int(d), int(634580303u))) < max(u, a)) { array[array[d & 3] & 3] = (~min(b, 3310915679u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= ((a * 4294967295u) - 1u);
      }
      break;
    }
    case 3: {
      [branch] if ((u * 255u) >= (countbits(v))) {
        a = a;
      }
      [forcecase] switch (uniforms[uniforms[1].z & 3].w & 7) {
      case 3:
      case 5:
      case 1: {
        u = v;
        break;
      }
      }
      break;
    }
    case 7: {
      { precise uint t = ((u << (65535u & 31)) + array[d & 3]); b ^= t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a = (max(c, 32u) / (2147483648u | 1));
      } }
      break;
    }
    case 5: {
      array[u & 3] = b;
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c ^= (uint(abs(int((c % (2147483647u | 2))))));
        [branch] if ((id & 3) != ((d >= u ? v : c) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += b;
      } }
      break;
    }
    }
    v = ((v % (u | 2)) << ((u << (v & 31)) & 31));
    break;
  }
  case 1: {
    b = array[((b & 3) != (id & 3) ? b : a) & 3];
    break;
  }
  case 4:
  case 7: {
    array[(d | 3086721696u) & 3] = ((d & b) | 4154666030u);
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      b += uint(min(int((a | c)), int(b)));
      b += ((a >> (1136437225u & 31)) ^ 643539404u);
    } }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 3) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMin(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[5], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 9) % 42];
  result[id] = r;
}
