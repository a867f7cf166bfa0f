// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((((u - uniforms[2].z) ^ (i0 - 554196227u)) & 1) == 0) {
      [branch] if (int((v * 2372087510u)) >= int((i0 | 3689769709u))) {
        c ^= uint(min(int(min(b, 65u)), int((d ^ b))));
        c = ((a >> (65535u & 31)) / (1590972225u | 1));
        v ^= u;
        { uint old; InterlockedAnd(slots[id], (d - c), old); a ^= old; }
      }
      [branch] if ((uint(max(int(id), int(d))) & 3) != ((id >= a ? a : i0) & 3)) {
        { uint old; InterlockedExchange(slots[id], uint(int(d) >> (d & 31)), old); c ^= old; }
      } else {
        array[(a * 2494755303u) & 3] = (((((id & 7) < 6 ? d : b) ^ max(b, c)) & 1) == 0 ? uniforms[c & 3].w : (d + c));
        [branch] if (v >= (v % (uniforms[3].z | 2))) { c += (uniforms[d & 3].w & v); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { uint t = c; c = d; d = t; }
      } }
    }
  } }
  [branch] if ((b + d) < (b % (d | 2))) {
    a = id;
    { uint old; InterlockedAnd(slots[id], max(id, u), old); a ^= old; }
    u ^= (v ^ (uint(abs(int(uniforms[2].z)))));
    a ^= array[min(c, 709590444u) & 3];
  } else {
    a = array[uint(max(int(d), int(5u))) & 3];
    u = (uint(max(int(uniforms[3].z), int(65535u))) | (v % (3393514460u | 2)));
  }
  u += (uniforms[0].z * u);
  u += (uint(min(int(u), int(637729559u))) & (u / (v | 1)));
  [forcecase] switch ((v & u) & 7) {
  case 1: {
    [forcecase] switch ((d << (953263642u & 31)) & 7) {
    default: {
      v = ((v / (v | 1)) << ((u ^ uniforms[2].z) & 31));
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint old; InterlockedAdd(slots[id], (firstbitlow(v)), old); c ^= old; }
        v ^= ((((u << (i0 & 31)) ^ min(i0, i0)) & 1) == 0 ? i0 : i0);
      } }
      { uint t = b; b = d; d = t; }
      break;
    }
    case 3: {
      array[(-c) & 3] = id;
      break;
    }
    }
    break;
  }
  default: {
    d ^= uint(min(int((~d)), int(max(a, 3996960389u))));
    break;
  }
  case 4: {
    [branch] if (int((uniforms[2].z | b)) >= int((d / (64u | 1)))) {
      { uint t = a; a = c; c = t; }
      [branch] if ((u ^ u) >= uint(min(int(uniforms[0].z), int(u)))) { v += (v * 2803869451u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= (a >> (1683508713u & 31));
        { uint t = b; b = d; d = t; }
        u ^= max((i0 & 255u), 2437454028u);
        a ^= (c | uint(max(int(b), int(3469564037u))));
      } }
    } else {
      v ^= ((((uniforms[3].z ^ 7u) ^ (uniforms[3].z - u)) & 1) == 0 ? uniforms[uniforms[3].z & 3].w : v);
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((b ^ id)) >= int((firstbithigh(a)))) {
        a = max(uint(int(d) >> (id & 31)), ((id & 7) < 1 ? c : c));
        c = uint(max(int((firstbithigh(id))), int(uint(min(int(id), int(c))))));
        v += (((((i0 ^ i0) & 1) == 0 ? i0 : v) & 3) != ((uniforms[1].z | v) & 3) ? min(i0, uniforms[3].z) : min(i0, uniforms[2].z));
      }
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
  result[id] = r;
}
