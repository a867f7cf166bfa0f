cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((min(c, 2147483647u) & 3) != ((b - 2186234736u) & 3)) { continue; }
    array[uint(min(int(a), int(id))) & 3] = (min(d, c) & (b >> (id & 31)));
  } }
  array[a & 3] = (uint(max(int(u), int(3389444530u))) / ((c * a) | 1));
  a = ((id | 710950478u) << ((d + v) & 31));
  [branch] if ((uniforms[0].z / (uniforms[1].z | 1)) >= uint(min(int(u), int(3462978643u)))) {
    [forcecase] switch ((a % (864863793u | 2)) & 7) {
    case 4: {
      b ^= (c * a);
      { uint t = b; b = c; c = t; }
      break;
    }
    default:
    case 5: {
      u += uint(min(int((-uniforms[3].z)), int(2083024222u)));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((c + a) < min(uniforms[2].z, c)) { continue; }
        { uint t = d; d = c; c = t; }
        [branch] if ((id & 7) < 6) { array[(((c ^ a) & 1) == 0 ? a : u) & 3] = min(id, (reversebits(c))); continue; }
      } }
      break;
    }
    case 0: {
      [branch] if (int(b) >= int(array[v & 3])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((uint(int(c) >> (id & 31)) ^ d) & 1) == 0) { d ^= ((d | uniforms[2].z) * d); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3:
    case 2: {
      [branch] if (max(v, uniforms[2].z) < (u & 2u)) {
        c ^= (c >= id ? (c >> (b & 31)) : (d | 1513459637u));
        array[a & 3] = c;
        b += uint(int(id) >> ((b ^ id) & 31));
      } else {
        a += (min(a, a) < (d + 1u) ? max(d, c) : b);
        d = max((d | 32u), 2727773982u);
        u ^= min(uniforms[0].z, 2u);
        d = (((min(d, 3914456474u) ^ (b - 65u)) & 1) == 0 ? uint(int(a) >> (1818272129u & 31)) : array[a & 3]);
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d += ((c - 65535u) * a);
        c = i0;
        b += (int((-d)) >= int(uint(min(int(b), int(7u)))) ? (reversebits(a)) : (int(a) >= int(c) ? a : a));
        a ^= (firstbithigh(id));
      } }
      break;
    }
    }
    u = ((uniforms[0].z + uniforms[3].z) % (1175088458u | 2));
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch ((d ^ 930923326u) & 7) {
    case 3: {
      [branch] if ((int(i0) < int(d) ? d : d) >= v) {
        { uint t = c; c = a; a = t; }
        { uint t = c; c = b; b = t; }
        a = (~(a * 1224645850u));
      } else {
        [branch] if (((i0 ^ uniforms[i0 & 3].w) & 1) == 0) { c = (a + 915709591u); break; }
      }
      [branch] if (((u ^ (u ^ 600338535u)) & 1) == 0) {
        v = uniforms[0].z;
      } else {
        c ^= (uint(abs(int((d ^ 3u)))));
        [branch] if (uint(int(u) >> (v & 31)) < max(u, uniforms[2].z)) { b ^= uint(int(c) >> ((b >> (a & 31)) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    case 0: {
      [branch] if (uint(int(uniforms[3].z) >> (31u & 31)) < (i0 & u)) { break; }
      break;
    }
    case 6: {
      c ^= (uint(max(int(c), int(2119821843u))) % (c | 2));
      [forcecase] switch ((b ^ d) & 7) {
      case 3: {
        d ^= ((firstbithigh(uniforms[0].z)) / ((d * 3011985337u) | 1));
        break;
      }
      case 5: {
        d = d;
        u ^= (uint(min(int(v), int(i0))) * uint(max(int(v), int(i0))));
        break;
      }
      default: {
        [branch] if ((a & a) < id) { break; }
        array[max(i0, c) & 3] = uint(int((c % (1409532631u | 2))) >> ((-a) & 31));
        break;
      }
      case 7: {
        array[a & 3] = (-min(d, 1858592269u));
        break;
      }
      }
      break;
    }
    default: {
      c ^= (uniforms[c & 3].w - 2671224894u);
      [forcecase] switch (u & 7) {
      case 7: {
        u += (uint(int(v) >> (u & 31)) << (2713369013u & 31));
        break;
      }
      case 2: {
        b += (countbits((firstbitlow(c))));
        a ^= (uint(min(int(id), int(2u))) << (3959132646u & 31));
        break;
      }
      case 4: {
        b ^= max(d, id);
        break;
      }
      case 3: {
        v = (((firstbithigh(v)) & 3) != ((v < uniforms[2].z ? uniforms[1].z : v) & 3) ? uniforms[1].z : uint(int(v) >> (uniforms[1].z & 31)));
        d ^= ((countbits(v)) * 7u);
        break;
      }
      }
      break;
    }
    }
    [branch] if ((u | uniforms[3].z) < uint(max(int(i0), int(i0)))) { array[min(c, 4294967280u) & 3] = ((countbits(v)) | (b ^ c)); continue; }
  } }
  v ^= uniforms[1].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 8) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 6) % 42];
  result[id] = r;
}
