cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (max(a, id) & 7) {
  case 1: {
    v ^= v;
    break;
  }
  default: {
    [forcecase] switch ((v + uniforms[3].z) & 7) {
    case 5: {
      u = v;
      break;
    }
    default:
    case 4: {
      v = raw.Load((uint(min(int(v), int(v))) & 63) * 4);
      a ^= b;
      break;
    }
    }
    break;
  }
  case 6: {
    [branch] if ((uint(max(int(a), int(822114454u))) & 3) != (v & 3)) {
      [branch] if ((id & 7) < 4) {
        array[array[v & 3] & 3] = ((d ^ c) / ((d << (1613986462u & 31)) | 1));
        a ^= ((firstbithigh(c)) + 0u);
      } else {
        [branch] if ((((v | 1978822879u) ^ v) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += source[b % 42].y;
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (id < uniforms[a & 3].w) { break; }
      } }
      v = ((v >> (u & 31)) | (v >> (uniforms[1].z & 31)));
      d = c;
    } else {
      b = (uniforms[v & 3].w >= (countbits(c)) ? a : (id & 2796894154u));
      [branch] if (int(max(u, 0u)) < int(source[v % 42].w)) {
        v += (-v);
        b ^= (max(c, a) ^ b);
        v = min((u / (2937269344u | 1)), 641u);
        array[array[id & 3] & 3] = raw.Load(((firstbitlow(v)) & 63) * 4);
      }
      c ^= raw.Load((max(b, a) & 63) * 4);
      { uint t = c; c = b; b = t; }
    }
    break;
  }
  case 0: {
    v ^= (uint(max(int(uniforms[1].z), int(4294967295u))) >= (uniforms[3].z << (2154916877u & 31)) ? uniforms[v & 3].w : uniforms[3].z);
    c ^= uniforms[2].z;
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((firstbithigh(d)) & 3) != ((a | u) & 3)) { v = (min(i0, 4294967280u) << (0u & 31)); break; }
    [branch] if ((((u ^ uniforms[0].z) & 1) == 0 ? d : c) < (c % (24518291u | 2))) { continue; }
    [branch] if (i0 >= (reversebits(u))) { continue; }
  } }
  [branch] if ((((v < uniforms[3].z ? uniforms[0].z : v) ^ (uniforms[3].z - 2147483647u)) & 1) == 0) {
    c = uint(max(int((d < u ? c : c)), int((~d))));
    a += raw.Load((uint(int(b) >> (b & 31)) & 63) * 4);
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      v += ((uniforms[2].z % (u | 2)) & (uniforms[2].z | 544154837u));
    } }
  } else {
    [branch] if ((countbits(d)) >= source[a % 42].y) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = b; b = d; d = t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int(i0) < int((v ^ 64u))) {
        array[(c * 16u) & 3] = i0;
        b += (typed[d & 63] / (c | 1));
        [branch] if ((typed[a & 63] & 3) != (array[b & 3] & 3)) { u ^= i0; break; }
      } else {
        [branch] if ((uint(abs(int(c)))) < uint(int(c) >> (c & 31))) { a ^= ((id << (id & 31)) + (id % (u | 2))); continue; }
        a ^= min(v, 184117512u);
      }
      [branch] if (int(min(u, uniforms[2].z)) < int((i0 & 2147483647u))) {
        b += (reversebits(min(id, a)));
        v = i0;
      }
      c ^= ((a + b) & (~id));
    } }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    array[b & 3] = ((countbits(b)) >> (246470007u & 31));
    a += (~(c + b));
    [branch] if ((uniforms[0].z & 1694107401u) < max(i0, uniforms[2].z)) {
      [branch] if (int((i0 << (332546572u & 31))) >= int(c)) {
        u ^= uniforms[(i0 << (1893127014u & 31)) & 3].w;
        a += max(d, (d ^ c));
        array[uint(max(int(a), int(id))) & 3] = (countbits(a));
      } else {
        { uint t = a; a = b; b = t; }
      }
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
  r.y += exchange[(id + 35) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 6) % 42];
  result[id] = r;
}
