// Reduced from a random program. The load of source[id].zw fills two channels of a register whose third the program
// reads, undefined, on paths that never run; it must stay a load of two channels, for a third would lie past the end
// of the last element, where a formatted load gives nothing at all.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = c;
  [branch] if ((((uniforms[1].z >> (uniforms[1].z & 31)) ^ (uniforms[0].z * 1024943598u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch (array[id & 3] & 7) {
  case 3: {
    break;
  }
  default: {
    array[max(u, 2147483647u) & 3] = b;
    break;
  }
  case 2: {
    [forcecase] switch (uniforms[b & 3].w & 7) {
    default:
    case 3:
    case 0: {
      c ^= (b & (c % (id | 2)));
      break;
    }
    case 6: {
      break;
    }
    case 2: {
      [branch] if (c < uniforms[c & 3].w) {
        u += uniforms[(v | v) & 3].w;
      }
      break;
    }
    }
    [branch] if ((v & 3) != ((u % (v | 2)) & 3)) {
      [branch] if ((uint(max(int(c), int(c))) & 3) != ((a * c) & 3)) {
        b += b;
        a = (uint(int(id) >> (id & 31)) + (a * 1405633436u));
      } else {
        d ^= ((c - 1223011116u) - b);
        v += uniforms[(uniforms[1].z / (65u | 1)) & 3].w;
      }
      c += max(uint(max(int(d), int(a))), (((c ^ id) & 1) == 0 ? d : uniforms[0].z));
      [forcecase] switch (min(id, 31u) & 7) {
      case 0: {
        d ^= max((v + a), id);
        break;
      }
      case 4: {
        c += ((b | 2517058041u) - min(c, 255u));
        v ^= u;
        break;
      }
      case 6: {
        a += uint(max(int((b % (31u | 2))), int(((a & 3) != (a & 3) ? a : c))));
        break;
      }
      }
    } else {
      [forcecase] switch ((d + id) & 7) {
      default:
      case 2: {
        break;
      }
      case 6: {
        c ^= id;
        break;
      }
      }
    }
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((v >> (uniforms[1].z & 31))) < int(uniforms[v & 3].w)) { c += ((firstbithigh(b)) < (d >> (b & 31)) ? (c << (b & 31)) : uint(max(int(d), int(2147483647u)))); break; }
      d ^= ((d | d) + 703158251u);
      [branch] if ((min(u, 0u) & 3) != (max(b, id) & 3)) { b ^= (d >> (2880091517u & 31)); continue; }
    } }
    [branch] if (int(((uniforms[1].z & 3) != (v & 3) ? v : uniforms[0].z)) >= int(uniforms[1].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    v ^= (uint(min(int(i0), int(uniforms[2].z))) + 4144391278u);
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) { result[id] = Run(id); }
