// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = (array[c & 3] % (2481694251u | 2));
  [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (((v & c) & 3) != ((firstbitlow(uniforms[0].z)) & 3)) {
    [forcecase] switch (uniforms[id & 3].w & 7) {
    case 0: {
      [forcecase] switch (max(c, uniforms[1].z) & 7) {
      case 4: {
        [branch] if ((id & 7) < 4) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        a ^= id;
        v += (int(u) < int((uint(abs(int(uniforms[0].z))))) ? uniforms[v & 3].w : v);
        break;
      }
      case 7: {
        a = uint(min(int((a - b)), int(max(id, u))));
        a = ((((~d) ^ (a << (d & 31))) & 1) == 0 ? array[d & 3] : d);
        break;
      }
      default: {
        d ^= a;
        d = (int(uniforms[c & 3].w) >= int((((a ^ c) & 1) == 0 ? b : b)) ? (firstbitlow(id)) : (d & c));
        break;
      }
      case 1: {
        [branch] if (((id % (id | 2)) & 3) != (b & 3)) { { uint old; InterlockedXor(slots[id], uint(int(id) >> (1u & 31)), old); a ^= old; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 5: {
        u ^= uniforms[0].z;
        { precise uint t = ((c ^ b) ^ c); b ^= t; }
        break;
      }
      }
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        array[uint(max(int(a), int(b))) & 3] = source[(countbits(d)) % 42].y;
      } }
      break;
    }
    case 2:
    case 1: {
      { precise uint t = uint(max(min(double(int(a)), 0.75), (-4294967296.5 - double(float(int(a)))))); a += t; }
      [branch] if (int((uniforms[2].z - 4294967280u)) < int((u << (b & 31)))) {
        [branch] if (((raw.Load((a & 63) * 4) ^ uint(int(a) >> (u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= id;
      } else {
        { uint old; InterlockedMax(slots[id], min(d, 4246519762u), old); c ^= old; }
      }
      break;
    }
    }
    { precise uint t = (uint(min(int(b), int(d))) & (a + c)); b += t; }
    [forcecase] switch (uint(min(int(u), int(7u))) & 7) {
    case 0:
    default:
    case 6: {
      b = min(array[v & 3], uniforms[c & 3].w);
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a += c;
        { precise uint t = b; a = t; }
        [branch] if (uint(int(v) >> (u & 31)) < uniforms[u & 3].w) { { precise uint t = uint(int(-4294967296.5)); d = t; } break; }
        array[(c ^ 3630565961u) & 3] = (uniforms[a & 3].w << ((int(b) >= int(c) ? id : a) & 31));
      } }
      [branch] if ((b & 3) != (uint(min(int(a), int(255u))) & 3)) { a ^= ((c >= a ? b : c) << (a & 31)); continue; }
      [branch] if ((((uniforms[0].z << (d & 31)) ^ (a << (16u & 31))) & 1) == 0) {
        a += ((b ^ v) | 4294967280u);
        d ^= ((id | a) + d);
        { uint old; InterlockedCompareExchange(slots[id], (a / (d | 1)), c, old); a ^= old; }
      } else {
        v += min((uint(abs(int(v)))), 3018733389u);
        [branch] if (int(a) >= int(d)) { break; }
      }
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (((c ^ max(a, d)) & 1) == 0) {
        c ^= a;
        [branch] if ((id + b) < (int(id) >= int(a) ? d : a)) { continue; }
        [branch] if (int(uint(int(d) >> (a & 31))) < int((b * 0u))) { c = uint(min(int(uint(min(int(c), int(16777215u)))), int(uniforms[b & 3].w))); break; }
        c = typed[(id ^ b) & 63];
      }
    } }
  }
  [branch] if (((d & b) & 3) != ((d - 1776408157u) & 3)) {
    [forcecase] switch (uint(min(int(v), int(v))) & 7) {
    case 1: {
      d += (uint(abs(int(uint(int(b) >> (4294967280u & 31))))));
      [branch] if (v < array[id & 3]) {
        d += ((id << (a & 31)) >= b ? b : a);
        { uint t = b; b = a; a = t; }
        array[(id / (d | 1)) & 3] = d;
        { precise uint t = uint(int(-4294967296.5)); c = t; }
      } else {
        [branch] if (uint(min(int(uniforms[1].z), int(u))) >= (uniforms[2].z - uniforms[0].z)) { u = (((reversebits(u)) & 3) != ((-v) & 3) ? (u << (u & 31)) : (v & v)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= (firstbitlow((v + 2793588813u)));
        { precise uint t = (double(float(int(d))) == ((double(float(int(c))) - double(c)) * (double(float(int(d))) + double(int(a)))) ? a : 553906796u); d ^= t; }
        c += ((~a) | 16777215u);
      }
      break;
    }
    case 2: {
      { precise uint t = uint(0.75); c ^= t; }
      [branch] if (uniforms[u & 3].w >= u) {
        { uint old; InterlockedMin(slots[id], (b >> (d & 31)), old); d ^= old; }
        { uint old; InterlockedOr(slots[id], (((d ^ c) & 1) == 0 ? b : c), old); c ^= old; }
        array[uniforms[d & 3].w & 3] = ((d & 563020883u) | 16288452u);
      }
      break;
    }
    default: {
      [forcecase] switch ((b << (2098562451u & 31)) & 7) {
      case 2: {
        { uint t = a; a = c; c = t; }
        break;
      }
      case 1:
      default: {
        { uint old; InterlockedExchange(slots[id], d, old); d ^= old; }
        break;
      }
      }
      break;
    }
    }
    array[(countbits(d)) & 3] = raw.Load((b & 63) * 4);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
