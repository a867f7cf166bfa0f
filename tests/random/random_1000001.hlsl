cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  uint e0 = source[(id + 1) % 42].x * 3u;
  uint e1 = source[(id + 2) % 42].y * 5u;
  uint e2 = source[(id + 3) % 42].z * 7u;
  uint e3 = source[(id + 4) % 42].w * 9u;
  uint e4 = source[(id + 5) % 42].x * 11u;
  uint e5 = source[(id + 6) % 42].y * 13u;
  uint e6 = source[(id + 7) % 42].z * 15u;
  uint e7 = source[(id + 8) % 42].w * 17u;
  uint e8 = source[(id + 9) % 42].x * 19u;
  uint e9 = source[(id + 10) % 42].y * 21u;
  uint e10 = source[(id + 11) % 42].z * 23u;
  uint e11 = source[(id + 12) % 42].w * 25u;
  uint e12 = source[(id + 13) % 42].x * 27u;
  uint e13 = source[(id + 14) % 42].y * 29u;
  uint e14 = source[(id + 15) % 42].z * 31u;
  uint e15 = source[(id + 16) % 42].w * 33u;
  uint e16 = source[(id + 17) % 42].x * 35u;
  uint e17 = source[(id + 18) % 42].y * 37u;
  uint e18 = source[(id + 19) % 42].z * 39u;
  uint e19 = source[(id + 20) % 42].w * 41u;
  { precise uint t = (min(e3, e2) < e19 ? uniforms[e3 & 3].w : (reversebits(e9))); e16 += t; }
  v ^= max(uint(min(int(uniforms[3].z), int(uniforms[2].z))), (u + v));
  [forcecase] switch ((v * 1u) & 7) {
  case 2: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      e9 ^= min((e7 < uniforms[2].z ? e17 : e8), (e1 * 660590628u));
      [branch] if (min(u, e19) < uint(max(int(uniforms[3].z), int(e15)))) { break; }
      [branch] if (uint(max(int(uniforms[2].z), int(d))) >= e19) { break; }
      e10 ^= (((id & 7) < 5 ? e11 : a) % (253603965u | 2));
    } }
    break;
  }
  case 5: {
    { precise uint t = uint(max(int(max(e16, a)), int((e10 * 1705220858u)))); e6 = t; }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((int(v) >= int(uniforms[3].z) ? v : uniforms[3].z) >= (firstbithigh(u))) {
        [branch] if (int(array[a & 3]) < int((reversebits(e7)))) { break; }
      } else {
        e10 += (e3 + (e1 >> (e7 & 31)));
        array[max(e3, e14) & 3] = array[(e9 < e5 ? c : e1) & 3];
        [branch] if (((e11 << (e15 & 31)) & 3) != (v & 3)) { { precise uint t = uint(int(uint(min(int(e19), int(e12)))) >> (e15 & 31)); e3 = t; } break; }
        [branch] if ((i0 >> (v & 31)) >= uint(int(uniforms[2].z) >> (v & 31))) { continue; }
      }
      e6 = ((e19 & e3) + 3770462934u);
      [branch] if ((e13 | a) >= max(e3, 3229148767u)) { { uint t = d; d = e10; e10 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    [forcecase] switch ((e10 ^ e15) & 7) {
    default: {
      e2 = max(uint(max(int(e15), int(e8))), (e4 >= e2 ? uniforms[1].z : e6));
      [branch] if (v >= uniforms[2].z) {
        { precise uint t = (-(countbits(e7))); e19 = t; }
        e11 ^= e0;
      } else {
        e14 = uint(min(int((e3 >= v ? e4 : e11)), int(2863354291u)));
      }
      break;
    }
    case 4:
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int((d & id)) >= int((e4 ^ e15))) { { precise uint t = (int((e11 < e13 ? e8 : b)) >= int(min(e11, e14)) ? (e4 ^ e5) : max(c, 2976849554u)); e17 += t; } continue; }
      } }
      c = (uint(max(int(a), int(3456892010u))) ^ 2116161355u);
      break;
    }
    }
    break;
  }
  case 6: {
    d += ((uint(abs(int(e7)))) - (e13 + v));
    break;
  }
  }
  e17 ^= (int((int(e15) >= int(e15) ? e6 : a)) >= int(array[v & 3]) ? (e9 + b) : uint(min(int(e1), int(1333149402u))));
  [branch] if (v < uint(min(int(c), int(u)))) {
    [branch] if (int((u & v)) < int(min(uniforms[1].z, 3596224828u))) { { precise uint t = ((e19 >= c ? e6 : e0) & 0u); e5 ^= t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = e5; e5 = a; a = t; }
  } else {
    { precise uint t = ((e18 / (2373436230u | 1)) - 7u); e7 += t; }
  }
  e7 = e0;
  array[array[id & 3] & 3] = array[uniforms[e13 & 3].w & 3];
  v ^= (uint(int(u) >> (v & 31)) * 754566093u);
  v = uniforms[0].z;
  e13 += (firstbithigh((e4 / (16u | 1))));
  { precise uint t = ((~e19) ^ max(e14, 65535u)); e9 ^= t; }
  [branch] if (int(e13) >= int(uint(int(e2) >> (3115338729u & 31)))) { { precise uint t = (min(id, e6) * 2650173472u); b += t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 35) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 5) % 42];
  result[id] = r;
}
