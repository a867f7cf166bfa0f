cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((u % (v | 2)) & 7) {
  case 6: {
    c += array[array[c & 3] & 3];
    [branch] if (int((uniforms[2].z + uniforms[3].z)) < int(uniforms[0].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int((u * 1338928769u)) < int(u)) { c = min(min(b, c), 3150418585u); break; }
    } }
    break;
  }
  }
  d ^= (array[id & 3] ^ uint(min(int(b), int(3818101660u))));
  c ^= ((a & a) >> (255u & 31));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch ((c * uniforms[3].z) & 7) {
    case 3:
    case 4: {
      [forcecase] switch (min(id, d) & 7) {
      case 6: {
        [branch] if (int(array[c & 3]) < int(b)) { b = min((i0 + 3679323737u), uint(min(int(a), int(1303461927u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += uint(max(int((c % (id | 2))), int(d)));
        break;
      }
      case 5:
      case 3: {
        [branch] if (int((((v ^ d) & 1) == 0 ? u : v)) < int((a >> (u & 31)))) { array[max(c, 64u) & 3] = a; break; }
        break;
      }
      case 1: {
        a ^= (array[b & 3] + d);
        [branch] if (c < b) { { precise uint t = uint(int((id & b)) >> ((d / (c | 1)) & 31)); c += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        array[(~id) & 3] = uniforms[2].z;
        break;
      }
      case 4: {
        c = min((a >> (b & 31)), (((d ^ b) & 1) == 0 ? c : u));
        d ^= ((b & 1164664008u) + 65u);
        break;
      }
      }
      { precise uint t = (uint(min(int(b), int(b))) >> (a & 31)); c += t; }
      break;
    }
    case 0: {
      [branch] if ((c ^ c) >= a) {
        [branch] if ((a % (c | 2)) >= (~id)) { { uint t = b; b = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      u = (uniforms[3].z & (i0 >> (2147483648u & 31)));
      break;
    }
    }
    [branch] if (uniforms[c & 3].w < (reversebits(i0))) { { precise uint t = max((firstbitlow(a)), 3373717478u); b += t; } break; }
  } }
  c ^= (uint(abs(int(id))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 36) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 14) % 42];
  result[id] = r;
}
