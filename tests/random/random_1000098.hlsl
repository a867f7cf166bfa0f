cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += min(uniforms[u & 3].w, 65u);
  [branch] if ((min(v, 16777215u) & 3) != ((u * uniforms[2].z) & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((c << (a & 31)) & 3) != (array[d & 3] & 3)) { u += (uint(max(int(uniforms[3].z), int(u))) + uniforms[i0 & 3].w); continue; }
    } }
    array[max(u, b) & 3] = uniforms[3].z;
    b ^= ((id / (id | 1)) | (a >= u ? u : a));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b = (uniforms[id & 3].w | 3u);
      } }
      [branch] if (int(uint(min(int(b), int(c)))) >= int(i0)) { array[((v & 3) != (a & 3) ? uniforms[1].z : u) & 3] = id; continue; }
    } }
  } else {
    [forcecase] switch ((((uniforms[2].z ^ u) & 1) == 0 ? u : v) & 7) {
    case 5: {
      [branch] if (int(uint(int(b) >> (260462257u & 31))) < int((c | b))) {
        b += ((a - 4294967280u) / (800970112u | 1));
        [branch] if (u >= min(uniforms[3].z, 1639860418u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        b ^= ((id * 16777215u) % (3115149618u | 2));
        c ^= ((a >> (2147483648u & 31)) & (c + b));
      }
      break;
    }
    case 0: {
      v ^= ((v % (16u | 2)) + 4252010312u);
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b = (id >> ((b * a) & 31));
        [branch] if ((b / (b | 1)) >= (b & 3291968321u)) { v = uint(max(int((uniforms[2].z & v)), int(max(i0, u)))); break; }
        a += uint(int((id + 4190582975u)) >> ((uint(abs(int(v)))) & 31));
      } }
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (((firstbithigh(a)) & 3) != (min(a, d) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = (uint(int(d) >> (v & 31)) / ((id >> (2u & 31)) | 1));
      } }
      break;
    }
    case 1: {
      b ^= uint(max(int(uint(int(d) >> (a & 31))), int(array[a & 3])));
      c = ((c + 3549380378u) + 65535u);
      break;
    }
    case 2: {
      b = ((a ^ 2117408993u) >> (2147483647u & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (max(u, 1137594582u) < (c & 7u)) { continue; }
        v += u;
        c += ((c >> (4294967280u & 31)) ^ 159238997u);
        b ^= uniforms[(b + d) & 3].w;
      } }
      break;
    }
    }
    b ^= d;
  }
  [branch] if (((reversebits(v)) & 3) != ((v | u) & 3)) {
    [branch] if (int(uniforms[0].z) < int(u)) {
      { uint old; InterlockedMin(slots[id], uint(min(int(d), int(2208110073u))), old); a ^= old; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a += ((uniforms[2].z + 489250062u) * 65u);
        u += uint(min(int(min(v, v)), int((u * i0))));
        array[(a << (c & 31)) & 3] = ((int(a) >= int(a) ? c : a) >= (c ^ 2814148707u) ? ((id & 7) < 3 ? b : c) : (u & 4294967295u));
        [branch] if ((((countbits(d)) ^ min(i0, a)) & 1) == 0) { break; }
      } }
      { uint old; InterlockedMax(slots[id], max(b, 637311511u), old); a ^= old; }
    }
    d ^= max((c | 2u), (d - d));
    v ^= uint(int(max(u, 3125792103u)) >> (31u & 31));
  }
  a += (c < a ? a : min(c, b));
  [branch] if (int(c) >= int((reversebits(a)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch (uniforms[3].z & 7) {
  default: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((id & 7) < 4) {
        a ^= array[(uniforms[1].z >> (904496063u & 31)) & 3];
      } else {
        v ^= ((u + 1u) >> (32u & 31));
        [branch] if ((i0 % (1559292447u | 2)) < (i0 & 64u)) { { uint old; InterlockedXor(slots[id], uint(min(int(id), int(b))), old); b ^= old; } break; }
      }
      [branch] if ((b & 3) != (b & 3)) {
        array[d & 3] = a;
        b ^= (b ^ 4151418495u);
        { uint old; InterlockedMax(slots[id], (d | 2326409530u), old); c ^= old; }
      } else {
        [branch] if (int(i0) < int(v)) { d += uint(int(min(d, d)) >> (min(uniforms[2].z, 1u) & 31)); break; }
        array[array[id & 3] & 3] = ((c % (b | 2)) - ((id & 7) < 2 ? d : c));
        [branch] if (uint(int(u) >> (3u & 31)) >= (c >> (a & 31))) { u += u; break; }
        d += ((countbits(b)) % ((a % (id | 2)) | 2));
      }
      [forcecase] switch (uint(max(int(uniforms[0].z), int(7u))) & 7) {
      case 2:
      case 6: {
        d ^= id;
        d ^= array[(int(c) >= int(v) ? c : d) & 3];
        break;
      }
      default: {
        a = ((b | 1315815413u) & 2182621264u);
        v ^= (v >= v ? (u / (1604370131u | 1)) : min(u, 3u));
        break;
      }
      }
      v ^= uniforms[2].z;
    } }
    break;
  }
  case 0: {
    { uint old; InterlockedXor(slots[id], (uniforms[0].z >> (31u & 31)), old); d ^= old; }
    { uint t = c; c = d; d = t; }
    break;
  }
  case 3: {
    d ^= (firstbitlow((u % (c | 2))));
    break;
  }
  }
  { uint old; InterlockedMin(slots[id], (id < a ? b : c), old); d ^= old; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
