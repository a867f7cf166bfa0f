cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((countbits(d)) & 3) != ((b & a) & 3)) { { uint t = b; b = d; d = t; } break; }
    [forcecase] switch ((i0 + uniforms[1].z) & 7) {
    case 6: {
      c += uint(max(int(array[i0 & 3]), int(931120589u)));
      [branch] if (int(uint(int(a) >> (a & 31))) < int(min(b, 1557517328u))) { d = (a * 4294967280u); break; }
      break;
    }
    case 5: {
      u += (max(u, 2037437055u) % (v | 2));
      break;
    }
    case 2: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        u = ((i1 + u) * (uniforms[3].z % (812622985u | 2)));
        c ^= ((b | 3813760326u) * ((id & 7) < 1 ? d : c));
        u ^= uniforms[uint(int(uniforms[2].z) >> (i0 & 31)) & 3].w;
      } }
      break;
    }
    case 7: {
      [branch] if ((u & 3) != ((int(uniforms[1].z) >= int(i0) ? v : v) & 3)) {
        d += a;
      } else {
        { uint t = b; b = d; d = t; }
      }
      break;
    }
    default: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v ^= ((((~uniforms[2].z) ^ (~u)) & 1) == 0 ? (u >= i0 ? uniforms[2].z : v) : (u | u));
      } }
      break;
    }
    case 1: {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (uint(max(int(v), int(4276597652u))) < uint(min(int(d), int(uniforms[1].z)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (min(a, uniforms[2].z) >= a) { continue; }
        c += ((b | a) / ((b >> (c & 31)) | 1));
      } }
      break;
    }
    }
    [branch] if ((countbits(c)) >= a) { break; }
    u += (uint(max(int(u), int(5u))) * i0);
  } }
  [branch] if ((u ^ u) < u) {
    [forcecase] switch (uint(min(int(id), int(d))) & 7) {
    default: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d += (uint(min(int(v), int(3334640215u))) >> ((d + b) & 31));
      } }
      break;
    }
    case 0:
    case 3: {
      c += ((int(id) >= int(a) ? b : u) | 2539987525u);
      [branch] if (array[b & 3] < (reversebits(id))) {
        v += ((uniforms[3].z / (4053080830u | 1)) / (v | 1));
        array[(d - 1269200503u) & 3] = d;
        d += ((id * b) * min(u, a));
        u = uint(int(v) >> (max(u, v) & 31));
      } else {
        u ^= ((~v) + (uint(abs(int(v)))));
        u += uniforms[uniforms[u & 3].w & 3].w;
        u += uniforms[uniforms[v & 3].w & 3].w;
      }
      break;
    }
    }
  } else {
    [forcecase] switch (uint(int(v) >> (uniforms[2].z & 31)) & 7) {
    case 5: {
      [branch] if (((v - v) & 3) != ((u | v) & 3)) {
        d ^= max(d, uint(min(int(a), int(1749887290u))));
        b ^= b;
        { uint t = b; b = c; c = t; }
        v = ((uniforms[3].z >> (u & 31)) & 2147483648u);
      } else {
        a += id;
        array[(a / (d | 1)) & 3] = id;
        v += (-(u / (u | 1)));
      }
      v += (u >= (u < v ? v : u) ? uniforms[1].z : uint(min(int(u), int(16777215u))));
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v = ((int(u) >= int(uniforms[2].z) ? i0 : u) ^ 1320137855u);
        [branch] if ((uniforms[1].z << (v & 31)) < uniforms[u & 3].w) { break; }
        [branch] if ((d & 3) != (uint(int(d) >> (a & 31)) & 3)) { c = (d ^ (id / (3u | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [forcecase] switch (uniforms[3].z & 7) {
      case 3: {
        b ^= array[(d << (a & 31)) & 3];
        v ^= ((u ^ u) ^ (u / (uniforms[2].z | 1)));
        break;
      }
      case 5: {
        c += max(uniforms[2].z, ((uniforms[2].z & 3) != (d & 3) ? c : a));
        break;
      }
      case 0: {
        u += ((v ^ u) / (0u | 1));
        b ^= max((b + a), uint(max(int(id), int(16777215u))));
        break;
      }
      default: {
        u = (u % (uniforms[1].z | 2));
        u ^= ((u << (uniforms[2].z & 31)) >> (uint(min(int(v), int(u))) & 31));
        break;
      }
      case 7: {
        b ^= b;
        [branch] if (int((a % (uniforms[2].z | 2))) < int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    case 3: {
      [branch] if (d >= uint(max(int(c), int(a)))) {
        d ^= ((c / (a | 1)) | (~d));
        u = ((uniforms[3].z | v) & 3057872650u);
        v = (uniforms[0].z | (uniforms[3].z * v));
        d ^= ((d | d) >> (4294967280u & 31));
      }
      break;
    }
    case 2: {
      a = c;
      break;
    }
    default: {
      b += (array[b & 3] - 749489279u);
      a ^= d;
      break;
    }
    }
  }
  a = (id % ((firstbithigh(c)) | 2));
  v ^= (v | min(uniforms[3].z, 82925140u));
  array[(d >> (a & 31)) & 3] = (id & (c / (d | 1)));
  [branch] if (int(max(u, 2168449885u)) < int(id)) {
    d += uint(max(int((a & d)), int((a % (1u | 2)))));
    c = ((c ^ d) >> (3u & 31));
  }
  [branch] if ((((v % (v | 2)) ^ (u ^ 4290299361u)) & 1) == 0) {
    d += array[((c & 3) != (c & 3) ? a : uniforms[0].z) & 3];
    [branch] if ((a - id) < (b & d)) {
      array[a & 3] = (d % ((c & 921629193u) | 2));
    }
  } else {
    [forcecase] switch ((uniforms[0].z >> (0u & 31)) & 7) {
    case 1: {
      [forcecase] switch ((uniforms[1].z >> (uniforms[2].z & 31)) & 7) {
      case 6:
      case 2: {
        a = ((id * 4294967295u) >> (5u & 31));
        break;
      }
      }
      a += uint(int(b) >> (16777215u & 31));
      break;
    }
    case 2:
    default:
    case 0: {
      { uint t = d; d = b; b = t; }
      d = d;
      break;
    }
    case 5: {
      { uint t = c; c = a; a = t; }
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a ^= (c % ((d & 2456100279u) | 2));
        v += uint(min(int((v - v)), int(705435977u)));
        b ^= uint(max(int(d), int(2u)));
      } }
      b += (-(c + a));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int(id) < int((d ^ c))) {
        v += ((firstbithigh(uniforms[3].z)) / (min(uniforms[0].z, v) | 1));
        v += ((uniforms[2].z + 2147483647u) + 1763346729u);
        array[uint(min(int(a), int(b))) & 3] = (-id);
        [branch] if (int(uniforms[3].z) >= int((v - 255u))) { break; }
      } else {
        { uint t = b; b = a; a = t; }
      }
      b ^= ((uint(abs(int(b)))) << ((int(id) < int(d) ? id : id) & 31));
    } }
    u ^= ((firstbithigh(u)) / (228591910u | 1));
  }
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
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 37) % 42];
  result[id] = r;
}
