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
  { precise uint t = max(a, uint(min(int(e2), int(e19)))); e5 += t; }
  u += (uint(min(int(v), int(2147483648u))) >> ((((u ^ v) & 1) == 0 ? u : u) & 31));
  [forcecase] switch ((e10 >> (a & 31)) & 7) {
  case 4:
  case 7: {
    array[(e13 * e0) & 3] = min(min(a, e7), (a - e5));
    { precise uint t = (((v / (u | 1)) & 3) != (uint(max(int(e4), int(u))) & 3) ? e3 : (u | e2)); e0 += t; }
    break;
  }
  default: {
    [branch] if (e19 < a) {
      [branch] if ((id & 7) < 4) {
        e13 ^= max(e14, 64u);
      }
      { precise uint t = uint(max(int(max(e16, a)), int((e10 * 1705220858u)))); e6 = t; }
      [branch] if (int(uniforms[1].z) < int((uniforms[0].z << (uniforms[1].z & 31)))) {
        e11 += (min(e4, 4104209560u) + 5u);
        [branch] if ((array[a & 3] & 3) != (e3 & 3)) { e12 ^= (array[a & 3] | (reversebits(e7))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e1 += e6;
        e16 += (-(e8 / (e17 | 1)));
      } else {
        e5 += (d | (e1 * e12));
        d ^= ((e6 | v) | uint(max(int(e8), int(e11))));
        { precise uint t = (array[e1 & 3] * e0); e12 = t; }
        v ^= (min(uniforms[3].z, uniforms[2].z) / ((int(u) < int(uniforms[2].z) ? u : u) | 1));
      }
      e19 ^= e19;
    } else {
      { precise uint t = (int(e17) >= int(uint(int(e14) >> (3903481178u & 31))) ? uniforms[id & 3].w : (e9 << (id & 31))); c += t; }
    }
    { precise uint t = (e15 + uint(max(int(a), int(3653081601u)))); d ^= t; }
    break;
  }
  }
  [branch] if (int((~e9)) >= int((-e4))) {
    [branch] if (int((uniforms[1].z % (uniforms[2].z | 2))) < int((uniforms[0].z * 1424517451u))) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (((e19 & e2) & 3) != (min(b, 4056616813u) & 3)) { { precise uint t = (reversebits((d ^ c))); e15 = t; } break; }
        [branch] if (((uint(int(i0) >> (2147483648u & 31)) ^ (countbits(e0))) & 1) == 0) { continue; }
        { precise uint t = array[e17 & 3]; e11 += t; }
      } }
    }
    [branch] if ((e2 + e10) < min(e2, 1117403736u)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { precise uint t = uniforms[(e18 % (e6 | 2)) & 3].w; e19 += t; }
  }
  { precise uint t = ((v % (e15 | 2)) & 203659573u); e18 = t; }
  v ^= ((v & 65u) >> ((u - u) & 31));
  array[e13 & 3] = v;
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
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 32) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 16) % 42];
  result[id] = r;
}
