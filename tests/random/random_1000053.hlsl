cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (uint(int(v) >> (31u & 31)) & 7) {
    case 4: {
      u ^= (u % (2986310618u | 2));
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a ^= ((uint(abs(int(d)))) & 31u);
      } }
      break;
    }
    case 7: {
      [branch] if ((id & 7) < 1) { break; }
      break;
    }
    case 6: {
      [branch] if ((b - 1579880804u) >= id) { array[(id * d) & 3] = uint(int(uint(min(int(id), int(3127889381u)))) >> (4294967280u & 31)); break; }
      [branch] if (int((a >> (65535u & 31))) >= int(min(uniforms[1].z, a))) { a = ((d >> (a & 31)) >> ((reversebits(i0)) & 31)); break; }
      break;
    }
    case 2: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c ^= uint(int(id) >> (1380430704u & 31));
      } }
      break;
    }
    }
  } }
  b = (uint(int(id) >> (c & 31)) - (b >> (4037520108u & 31)));
  b = (b % (611482573u | 2));
  [branch] if ((id & 7) < 4) {
    b = (countbits(uint(min(int(d), int(v)))));
    v += uint(max(int((-uniforms[2].z)), int((v - uniforms[2].z))));
    d ^= uint(max(int((b << (a & 31))), int(3480168146u)));
  }
  array[(a % (3u | 2)) & 3] = uint(max(int((c >> (a & 31))), int(min(d, d))));
  [branch] if (u >= (uint(abs(int(u))))) { array[v & 3] = (b / ((id / (id | 1)) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((u & 3) != ((firstbithigh(u)) & 3)) {
    array[(uniforms[3].z | c) & 3] = array[(c - c) & 3];
  } else {
    [branch] if ((((countbits(uniforms[3].z)) ^ (v + 1582350942u)) & 1) == 0) {
      [branch] if (((max(d, 5u) ^ (c & 4024681871u)) & 1) == 0) {
        u ^= (uniforms[v & 3].w - 3938766619u);
        v += ((int(uniforms[1].z) >= int(u) ? v : u) - 16u);
        v = v;
      } else {
        c ^= (uint(int(b) >> (a & 31)) - (firstbitlow(c)));
        v += uint(max(int(uint(max(int(u), int(u)))), int(16777215u)));
        [branch] if (int(b) >= int((uniforms[0].z / (id | 1)))) { v = uniforms[(v + 16777215u) & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } else {
      [branch] if ((((v ^ id) ^ (d / (16777215u | 1))) & 1) == 0) {
        array[(int(u) < int(c) ? a : c) & 3] = array[(int(a) >= int(c) ? uniforms[3].z : uniforms[1].z) & 3];
        [branch] if ((id << (c & 31)) >= (a ^ d)) { d = (((c ^ uint(max(int(b), int(a)))) & 1) == 0 ? (b | uniforms[2].z) : array[a & 3]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += (uint(min(int(v), int(65535u))) % (v | 2));
      } else {
        a = (uint(max(int(a), int(c))) << (1173760101u & 31));
      }
      [branch] if (v < ((uniforms[1].z & 3) != (v & 3) ? uniforms[1].z : u)) {
        [branch] if ((firstbitlow(c)) < (a ^ id)) { a ^= a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (uint(int(b) >> (d & 31)) < a) { { uint t = b; b = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = (((~v) & 3) != (max(v, 7u) & 3) ? (firstbitlow(uniforms[0].z)) : uniforms[1].z);
        c += ((b - 4020141402u) | 2314188524u);
      } else {
        d = ((id & 7) < 6 ? (id >> (1418620622u & 31)) : (b / (3u | 1)));
      }
      v ^= (uniforms[0].z * 65535u);
      [forcecase] switch (min(u, u) & 7) {
      case 3: {
        u ^= (~min(v, 3589699429u));
        { uint t = a; a = b; b = t; }
        break;
      }
      case 7: {
        v ^= uint(min(int(uniforms[0].z), int(7u)));
        u = uint(max(int((uniforms[0].z | 2418414806u)), int(v)));
        break;
      }
      case 2:
      case 0:
      default: {
        v = uint(int(uniforms[v & 3].w) >> ((u * 2578494528u) & 31));
        break;
      }
      }
    }
    a += a;
    d = uint(max(int(id), int(min(a, 1873670980u))));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
