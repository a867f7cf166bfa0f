// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += v;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch ((c & 1783164062u) & 7) {
    case 2: {
      d ^= (uint(abs(int((uniforms[0].z ^ b)))));
      [branch] if ((d * 7u) >= d) { v = (uint(max(int(uniforms[0].z), int(v))) / (93169475u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (((id & 7) < 3 ? id : a) >= uint(max(int(id), int(id)))) { continue; }
        v += ((((uniforms[3].z ^ u) & 1) == 0 ? i0 : i1) | min(u, 131376578u));
        [branch] if ((i0 % (1742443246u | 2)) < a) { c = c; break; }
      } }
      break;
    }
    case 3: {
      v ^= (uint(min(int(v), int(u))) ^ (u * i0));
      [branch] if (uint(min(int(id), int(a))) >= uint(int(b) >> (1450160255u & 31))) { break; }
      break;
    }
    case 4: {
      [branch] if (a >= (id | d)) { d ^= (uint(max(int(b), int(2431713621u))) % (array[a & 3] | 2)); break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a ^= (firstbithigh((countbits(id))));
      } }
      break;
    }
    case 1:
    case 6: {
      [branch] if (int((uniforms[2].z % (i0 | 2))) < int(i0)) {
        [branch] if (int(uniforms[c & 3].w) >= int(i0)) { break; }
        v ^= i0;
        { uint t = d; d = b; b = t; }
        v += (u | 2147483648u);
      }
      break;
    }
    }
    [branch] if (d < uint(max(int(a), int(u)))) { continue; }
    [branch] if (id >= b) {
      a = ((b * 4141896496u) - (c + d));
      [branch] if ((uint(abs(int(uniforms[3].z)))) >= (u / (i0 | 1))) { { uint t = b; b = c; c = t; } break; }
      [branch] if ((((d | c) ^ id) & 1) == 0) { array[(u * c) & 3] = ((d * a) ^ uint(int(a) >> (4294967295u & 31))); continue; }
      [branch] if ((((d - id) ^ array[d & 3]) & 1) == 0) {
        c = uint(max(int((id / (b | 1))), int((b >= d ? v : a))));
        [branch] if (int(uint(max(int(d), int(d)))) < int((firstbitlow(c)))) { break; }
        a ^= ((b % (1u | 2)) | 977031189u);
        c += ((c % (i0 | 2)) % (max(c, 3828753931u) | 2));
      }
    } else {
      array[(d * 3666632988u) & 3] = d;
      v = v;
    }
    d = a;
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((b & d)) >= int((id | b))) {
      v = uniforms[3].z;
      [branch] if ((i0 % (u | 2)) < (u & i0)) {
        a = uint(max(int((id + id)), int(i0)));
        array[uint(min(int(d), int(a))) & 3] = uint(max(int(u), int(472942362u)));
      }
      [forcecase] switch (uniforms[0].z & 7) {
      case 3: {
        a ^= uniforms[2].z;
        v ^= ((u | i0) & 357242899u);
        break;
      }
      case 0:
      case 1: {
        u += (max(i0, uniforms[3].z) * 3824830423u);
        break;
      }
      case 4: {
        { uint t = a; a = c; c = t; }
        d ^= (array[a & 3] < (d >> (16777215u & 31)) ? uint(max(int(d), int(b))) : a);
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (b >= (((a ^ c) & 1) == 0 ? id : a)) { { uint t = b; b = c; c = t; } continue; }
        b += (uniforms[1].z << ((id << (d & 31)) & 31));
        [branch] if (int((d / (d | 1))) < int((c & 107107345u))) { v += i0; continue; }
        a = ((a & 2147483648u) - 1471202388u);
      } }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      b = ((c - 2147483647u) * 300057921u);
      a = ((int(v) >= int(id) ? id : a) & 3292569687u);
      array[(id << (b & 31)) & 3] = max(max(id, 3006086393u), 32u);
      [branch] if ((id | 0u) >= (c | 554578046u)) { b += uint(min(int(((b & 3) != (d & 3) ? d : u)), int((d | 1671042541u)))); continue; }
    } }
    { uint t = a; a = c; c = t; }
  } }
  [branch] if ((b & 3) != (array[a & 3] & 3)) { v = (uint(min(int(uniforms[0].z), int(2913940575u))) | 2021125194u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a += ((uniforms[2].z % (3u | 2)) ^ 65u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
