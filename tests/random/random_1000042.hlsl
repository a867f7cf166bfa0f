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
  array[(uniforms[3].z >> (467573617u & 31)) & 3] = d;
  [branch] if (v < (v | v)) {
    c ^= uniforms[0].z;
    [branch] if (uniforms[uniforms[0].z & 3].w < (uniforms[2].z >> (2288393082u & 31))) {
      [forcecase] switch ((d / (v | 1)) & 7) {
      case 3: {
        b ^= (typed[c & 63] & (countbits(b)));
        d = ((uint(abs(int(uniforms[2].z)))) - (d << (4028020872u & 31)));
        break;
      }
      case 0: {
        [branch] if ((id & 3) != ((b | 404599656u) & 3)) { b += uint(max(int(min(a, a)), int(2372719095u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        { precise uint t = c; d += t; }
        b ^= c;
        break;
      }
      case 4:
      case 2: {
        { uint t = c; c = a; a = t; }
        c ^= ((c << (32u & 31)) / (uniforms[a & 3].w | 1));
        break;
      }
      default: {
        { precise uint t = (int(uint(int(d) >> (a & 31))) >= int(max(b, 3551257229u)) ? min(d, 3524389030u) : d); d += t; }
        break;
      }
      }
      [forcecase] switch (uint(int(u) >> (uniforms[2].z & 31)) & 7) {
      case 3: {
        { uint t = c; c = b; b = t; }
        d ^= array[uniforms[3].z & 3];
        break;
      }
      case 5:
      case 6: {
        c += uint(min(int(uint(min(int(a), int(d)))), int(644513095u)));
        break;
      }
      default: {
        v += (uniforms[uniforms[2].z & 3].w ^ (~u));
        break;
      }
      case 2: {
        a = d;
        array[max(a, d) & 3] = u;
        break;
      }
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        b = c;
      } }
    }
    d += ((d - u) * (reversebits(uniforms[1].z)));
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (a < (d * c)) { b = a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(raw.Load((a & 63) * 4)) >= int(d)) { break; }
      [forcecase] switch ((countbits(v)) & 7) {
      case 1: {
        [branch] if (int((i0 | i0)) < int(uint(min(int(id), int(2147483647u))))) { break; }
        break;
      }
      case 4:
      case 5:
      default:
      case 7: {
        b ^= (typed[d & 63] << ((firstbithigh(a)) & 31));
        { uint old; InterlockedOr(slots[id], uint(min(int(c), int(c))), old); d ^= old; }
        break;
      }
      }
    } }
  }
  [branch] if ((uint(max(int(b), int(a))) & 3) != (id & 3)) {
    d ^= uniforms[d & 3].w;
  }
  { precise uint t = (id ^ (u >> (64u & 31))); a = t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { precise uint t = (uint(max(int(b), int(b))) / (4165975670u | 1)); d = t; }
    c += uniforms[c & 3].w;
    [branch] if ((((b & 0u) ^ c) & 1) == 0) {
      d ^= (array[b & 3] / (2u | 1));
      [branch] if (int(uint(max(int(uniforms[0].z), int(644138738u)))) >= int((uint(abs(int(v)))))) {
        b = id;
        a += (~(~id));
        v = uniforms[uniforms[uniforms[3].z & 3].w & 3].w;
        [branch] if ((id & 7) < 6) { break; }
      } else {
        { uint old; InterlockedMax(slots[id], b, old); b ^= old; }
        d += uint(min(int((u << (i0 & 31))), int(2147483648u)));
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (i1 < (i1 * i1)) { continue; }
        [branch] if (source[i0 % 42].y >= (v >> (uniforms[0].z & 31))) { break; }
      } }
    } else {
      { precise uint t = (d / (430628740u | 1)); c = t; }
      [branch] if ((((firstbithigh(i0)) ^ uint(int(a) >> (2362274014u & 31))) & 1) == 0) {
        [branch] if (int((-uniforms[3].z)) >= int(uniforms[1].z)) { d ^= array[(c / (d | 1)) & 3]; continue; }
      }
      [branch] if ((raw.Load((c & 63) * 4) & 3) != ((id >> (d & 31)) & 3)) { continue; }
      [branch] if (d < (b << (u & 31))) { continue; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedXor(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[18], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 12) % 42];
  result[id] = r;
}
