cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((d % (id | 2)) & 3) != ((c % (b | 2)) & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (max(uniforms[2].z, 2022624789u) >= uint(int(v) >> (65u & 31))) { { uint t = b; b = a; a = t; } continue; }
      } }
      v ^= u;
      a = array[(c ^ 4294967295u) & 3];
    } }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch (uniforms[a & 3].w & 7) {
      default: {
        d ^= uniforms[(i0 >= b ? a : a) & 3].w;
        break;
      }
      case 6: {
        [branch] if (int(c) < int(d)) { c += (d | 4294967295u); break; }
        break;
      }
      case 5: {
        u += (uint(int(v) >> (v & 31)) << (max(i0, 2806426272u) & 31));
        [branch] if (int(uniforms[0].z) < int((i0 & 3843294541u))) { d ^= uint(min(int((c ^ a)), int(3866674916u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      [branch] if ((v % (uniforms[3].z | 2)) >= (v / (2147483647u | 1))) {
        [branch] if (((uint(max(int(id), int(a))) ^ b) & 1) == 0) { continue; }
        d = max(min(a, id), a);
        [branch] if (((b >= b ? c : c) & 3) != ((b % (2145041954u | 2)) & 3)) { break; }
      }
      [branch] if (min(v, uniforms[2].z) >= v) {
        a = (int((-i0)) < int(array[uniforms[3].z & 3]) ? (countbits(c)) : min(a, 3173284373u));
      }
    } }
    [branch] if ((min(u, 16u) & 3) != ((u ^ uniforms[0].z) & 3)) {
      b += ((countbits(c)) ^ uint(int(b) >> (3104106515u & 31)));
      [branch] if (d >= (int(c) >= int(c) ? a : b)) {
        u ^= u;
        v += ((v << (v & 31)) - 660596527u);
        [branch] if (int((uint(abs(int(u))))) < int(uniforms[u & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= a;
      } else {
        u += u;
      }
      a = (id * 2216972495u);
      u ^= (min(u, 860246963u) << (4294967295u & 31));
    } else {
      a = u;
      v += v;
      v = (u * 1527043424u);
    }
  } else {
    { uint t = c; c = d; d = t; }
    v = (uint(min(int(uniforms[0].z), int(uniforms[1].z))) / (0u | 1));
    a ^= uniforms[b & 3].w;
    d = id;
  }
  array[(b >= d ? c : d) & 3] = uint(min(int(array[id & 3]), int(uint(max(int(b), int(a))))));
  v += (countbits(uint(min(int(u), int(3221882802u)))));
  [branch] if ((max(a, 64u) & 3) != ((b % (d | 2)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
