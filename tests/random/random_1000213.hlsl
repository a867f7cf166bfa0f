cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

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
  e0 = (e7 | uint(int(d) >> (255u & 31)));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { uint t = e8; e8 = e14; e14 = t; }
    [branch] if (((u ^ i0) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      v = (i0 - u);
      { uint t = e15; e15 = e18; e18 = t; }
      [branch] if ((id & 7) < 3) { array[(a >> (v & 31)) & 3] = (((b & 3) != (e6 & 3) ? e13 : e18) + 2856346100u); break; }
    } }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        a += e10;
        array[(e7 * 1u) & 3] = (reversebits((uint(abs(int(e12))))));
        { precise uint t = (reversebits(uint(min(int(e2), int(i2))))); e16 += t; }
      } }
      e17 += uniforms[0].z;
      e18 += max(uint(max(int(i1), int(3109254605u))), 3998679003u);
    } }
    v += v;
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((u * uniforms[0].z)) >= int((u < i0 ? i0 : i0))) {
      [branch] if (max(d, e3) < max(i0, 1851513264u)) { continue; }
      [branch] if ((uniforms[1].z & 3) != ((v ^ u) & 3)) { e14 ^= c; continue; }
    } else {
      [branch] if (int(array[e1 & 3]) >= int(array[e12 & 3])) { e4 += e6; continue; }
      [branch] if ((e1 + 781671217u) < (e1 - 1934541873u)) { { precise uint t = (firstbitlow(e1)); c ^= t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (uniforms[3].z & 7) {
      case 4: {
        [branch] if ((((firstbitlow(i0)) ^ (v << (2350204030u & 31))) & 1) == 0) { v ^= uint(max(int((v >> (u & 31))), int((v % (1457574199u | 2))))); break; }
        [branch] if ((i0 & 3) != (u & 3)) { { precise uint t = uint(int((e8 << (e4 & 31))) >> ((u * e16) & 31)); e9 += t; } break; }
        break;
      }
      case 2: {
        [branch] if ((uniforms[2].z / (2128936555u | 1)) < u) { break; }
        e6 = ((e3 & e12) >> (3254022671u & 31));
        break;
      }
      default: {
        e14 ^= (e14 * (e11 + 4294537419u));
        e5 ^= ((uint(max(int(e5), int(e5))) & 3) != (u & 3) ? (u - e4) : (e7 % (e18 | 2)));
        break;
      }
      }
    }
    [branch] if (int((i0 ^ v)) >= int((uniforms[1].z / (u | 1)))) {
      array[(e0 | e16) & 3] = (int((e10 & e1)) >= int(uint(max(int(uniforms[1].z), int(3463148329u)))) ? (e19 & 901228957u) : array[i0 & 3]);
      e12 += ((-e11) % (2831198138u | 2));
      e4 += (e10 / ((e16 / (e4 | 1)) | 1));
      a += uint(max(int(e9), int(1024119326u)));
    } else {
      [branch] if ((u - 1u) < (u < v ? v : u)) { c ^= uint(int(array[a & 3]) >> (797467399u & 31)); break; }
      [branch] if ((id & 7) < 4) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(uniforms[e11 & 3].w) >= int(max(e2, 16777215u))) {
        { uint old; InterlockedMin(slots[id], (c ^ 16u), old); d ^= old; }
        e7 ^= (e1 ^ 0u);
      } else {
        e19 = e14;
      }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (int(e18) >= int(((i0 & 3) != (a & 3) ? v : b))) {
        [branch] if ((id & 7) < 4) { { uint old; InterlockedExchange(slots[id], (e6 & 2663367155u), old); d ^= old; } break; }
        { precise uint t = e3; b = t; }
        [branch] if ((id & 7) < 2) { u ^= max((u ^ uniforms[1].z), uint(min(int(v), int(i0)))); continue; }
        [branch] if (((e10 ^ array[e4 & 3]) & 1) == 0) { continue; }
      }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        { precise uint t = max(d, 1146110015u); e11 ^= t; }
        { uint t = e9; e9 = e3; e3 = t; }
        e18 += uint(int((firstbithigh(e1))) >> (uint(max(int(e5), int(e1))) & 31));
        e4 ^= e18;
      } }
      [branch] if (((v ^ (e1 << (e14 & 31))) & 1) == 0) { e11 = e19; break; }
    } }
  } }
  array[uint(min(int(u), int(e6))) & 3] = max(uint(int(v) >> (64u & 31)), max(a, e18));
  e3 ^= ((e8 * 1u) % (64u | 2));
  e6 ^= (uniforms[2].z >> ((a % (e2 | 2)) & 31));
  array[min(e1, 31u) & 3] = ((e15 | v) ^ uint(max(int(e8), int(e8))));
  c += ((e6 % (e8 | 2)) & 2u);
  e15 ^= (-((id & 7) < 3 ? e2 : e18));
  e7 ^= ((uint(abs(int(e19)))) - 32u);
  { precise uint t = (uint(min(int(e11), int(1872746667u))) - 2172391777u); e8 = t; }
  { precise uint t = b; e9 ^= t; }
  [branch] if ((max(e14, e18) & 3) != ((e5 ^ e16) & 3)) {
    e14 ^= (uniforms[e17 & 3].w * e3);
  } else {
    e5 += (((id & 7) < 4 ? e14 : b) % (uint(int(e14) >> (e11 & 31)) | 2));
    [branch] if (int(uniforms[3].z) >= int(((uniforms[3].z & 3) != (uniforms[1].z & 3) ? u : uniforms[1].z))) {
      e3 = (e15 | a);
    } else {
      e4 ^= ((((-e8) ^ (~e11)) & 1) == 0 ? (~u) : (c / (2147483648u | 1)));
      [branch] if ((((e11 & 3) != (e9 & 3) ? e11 : uniforms[3].z) & 3) != (array[e5 & 3] & 3)) { { uint t = e4; e4 = b; b = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u ^= (uniforms[u & 3].w / ((firstbithigh(uniforms[1].z)) | 1));
      v = uint(max(int((int(v) < int(uniforms[3].z) ? u : u)), int((uniforms[2].z & 1442345245u))));
    }
    e6 += (uniforms[e4 & 3].w ^ (e3 / (64u | 1)));
    e12 = e14;
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    e14 ^= ((firstbithigh(v)) | (e12 * id));
    [branch] if ((((e17 - 4294967280u) ^ (~e0)) & 1) == 0) {
      { uint t = e18; e18 = e4; e4 = t; }
      [branch] if (((uint(min(int(e19), int(2u))) ^ (d * e10)) & 1) == 0) {
        [branch] if ((id & 7) < 1) { continue; }
        v = u;
        e11 = max(max(e6, e4), (e0 + e16));
      } else {
        [branch] if (int((b >> (3182267052u & 31))) >= int((e15 & 808290895u))) { e16 += (uint(max(int(v), int(e15))) % (e2 | 2)); break; }
        [branch] if ((uint(int(v) >> (i0 & 31)) & 3) != (v & 3)) { break; }
        { uint old; InterlockedOr(slots[id], (e9 * u), old); d ^= old; }
      }
    } else {
      [branch] if ((((firstbitlow(id)) ^ uint(min(int(e2), int(a)))) & 1) == 0) { v += (countbits((v ^ 64u))); continue; }
      [branch] if (((uniforms[uniforms[1].z & 3].w ^ uniforms[u & 3].w) & 1) == 0) {
        [branch] if ((id & 7) < 3) { array[(e16 | 2375660478u) & 3] = ((id & 7) < 5 ? uint(max(int(e6), int(uniforms[0].z))) : e4); continue; }
        [branch] if (int((u / (v | 1))) >= int((u << (uniforms[2].z & 31)))) { e19 ^= max(uint(max(int(e7), int(uniforms[3].z))), (e14 / (u | 1))); continue; }
        [branch] if ((e1 & 3) != ((e19 >> (4294967295u & 31)) & 3)) { continue; }
      } else {
        u = (min(v, u) / (max(uniforms[0].z, uniforms[3].z) | 1));
        { uint t = e16; e16 = e0; e0 = t; }
      }
      [branch] if (uniforms[u & 3].w < (i0 + 3662255314u)) {
        [branch] if ((((v - i0) ^ (countbits(i0))) & 1) == 0) { continue; }
      }
    }
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
