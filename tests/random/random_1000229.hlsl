cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((v ^ 7u) & 3) != ((i0 >> (4294967280u & 31)) & 3)) { continue; }
    [branch] if (((((v & 3) != (u & 3) ? i0 : v) ^ (int(uniforms[2].z) >= int(v) ? u : u)) & 1) == 0) { break; }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (int(max(c, id)) >= int(uint(min(int(id), int(d))))) { continue; }
      [branch] if ((d / (id | 1)) < uint(max(int(a), int(1662099446u)))) { b += (min(id, d) * 65u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((i0 & 3) != (i0 & 3)) {
        array[(~id) & 3] = (-array[i1 & 3]);
        b ^= d;
      }
    } }
  } }
  [branch] if (int(((u & 3) != (u & 3) ? uniforms[0].z : uniforms[1].z)) < int((v * 1505301615u))) {
    a = uint(max(int(d), int(16777215u)));
  }
  a += b;
  array[min(d, d) & 3] = ((int(d) < int(b) ? d : d) & 16777215u);
  [branch] if ((((u / (u | 1)) ^ max(u, u)) & 1) == 0) {
    u = ((v << (uniforms[1].z & 31)) & (u < u ? u : v));
  } else {
    a ^= ((v / (2609840739u | 1)) & (v >> (c & 31)));
    b += (int(uniforms[d & 3].w) >= int((v >> (2147483648u & 31))) ? (c / (id | 1)) : u);
    u += (v / ((-u) | 1));
    [forcecase] switch (min(a, d) & 7) {
    case 1: {
      [forcecase] switch (d & 7) {
      case 7: {
        c += ((b & a) | 3884439552u);
        break;
      }
      default:
      case 5: {
        b = array[uint(min(int(d), int(1u))) & 3];
        b += b;
        break;
      }
      }
      d ^= (uint(abs(int(min(id, 3269171079u)))));
      break;
    }
    default: {
      [branch] if ((uint(max(int(v), int(3311462555u))) & 3) != ((u ^ v) & 3)) {
        a = (array[c & 3] * min(c, 64u));
        b += uniforms[1].z;
        u += ((uniforms[2].z ^ 64u) ^ 2308700398u);
      } else {
        a += c;
      }
      break;
    }
    case 2: {
      [branch] if (((id & 7) < 4 ? c : d) >= b) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id << (id & 31)) >= uint(min(int(uniforms[0].z), int(b)))) { d ^= (c - 638426610u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      [branch] if (int(array[a & 3]) < int((d >> (b & 31)))) { v = u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  }
  b += (max(c, id) < (d & a) ? (v << (0u & 31)) : (reversebits(v)));
  b = ((a | b) % (array[v & 3] | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 12) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 3) % 42];
  result[id] = r;
}
