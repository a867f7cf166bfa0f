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
  { precise uint t = array[uint(min(int(e4), int(e1))) & 3]; e18 = t; }
  u ^= u;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((min(e5, 3506744469u) & 3) != (e15 & 3)) {
        e9 ^= array[e7 & 3];
        e15 = (uint(min(int(e19), int(e12))) ^ (countbits(e5)));
        { precise uint t = (array[e18 & 3] / (e10 | 1)); e19 = t; }
        e12 = ((b ^ e19) + uint(max(int(e2), int(3345148110u))));
      }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        e19 = min((d >> (e12 & 31)), 2147483647u);
      } }
    } }
    [branch] if (int((reversebits(e0))) < int(e4)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        { precise uint t = ((id / (e5 | 1)) < (e17 - 3645645423u) ? max(e4, e15) : (e17 | 622761713u)); e15 ^= t; }
        b ^= i2;
        e18 += max(max(e2, 4052012388u), e4);
        { uint t = e16; e16 = e5; e5 = t; }
      } }
      [branch] if ((((e5 + a) ^ (e14 * e14)) & 1) == 0) {
        u ^= ((v - v) >> (3706248598u & 31));
        { precise uint t = ((int(e17) >= int(e4) ? v : e12) << (641u & 31)); e6 ^= t; }
        e4 ^= (firstbitlow(v));
      } else {
        { precise uint t = (max(e19, 1793515513u) * 4190895610u); a ^= t; }
        array[e0 & 3] = e3;
      }
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(uint(min(int(b), int(e11)))) < int(id)) { { precise uint t = ((b & e1) ^ (firstbithigh(e11))); d += t; } break; }
    [branch] if (int((int(v) >= int(c) ? i0 : i0)) >= int(e19)) { continue; }
  } }
  { precise uint t = (firstbithigh((id * 2008301972u))); a += t; }
  e1 ^= (firstbitlow(array[e13 & 3]));
  [branch] if (((int(uniforms[2].z) < int(uniforms[1].z) ? u : uniforms[1].z) & 3) != (uniforms[1].z & 3)) {
    [branch] if (int(uint(max(int(v), int(e9)))) < int((b & 1297432474u))) {
      [forcecase] switch ((v + u) & 7) {
      case 7:
      case 0: {
        [branch] if ((((u << (4044399575u & 31)) ^ max(e4, 4294967280u)) & 1) == 0) { e3 += ((id & 7) < 3 ? (e8 & e3) : e1); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        { precise uint t = uniforms[1].z; e18 = t; }
        break;
      }
      }
      { precise uint t = e10; e18 ^= t; }
      [branch] if ((firstbithigh(uniforms[3].z)) >= (u % (u | 2))) {
        array[(e13 - e5) & 3] = ((-e19) / (uint(max(int(b), int(e7))) | 1));
        a += (~uniforms[0].z);
        { precise uint t = e13; e8 = t; }
        { precise uint t = uint(min(int(e11), int(5u))); e18 = t; }
      }
    } else {
      [branch] if (int(e5) < int((e8 * e19))) {
        e7 += uniforms[max(a, e11) & 3].w;
        e17 = (e0 < max(u, 4294967295u) ? uniforms[3].z : (v - e10));
      }
      [branch] if ((e18 - 16777215u) < array[e13 & 3]) { e3 ^= uint(int(max(e18, 3482593233u)) >> ((e19 / (c | 1)) & 31)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v = (~v);
        { uint t = e17; e17 = e4; e4 = t; }
        [branch] if (max(e7, 2827235284u) >= (((e6 ^ e16) & 1) == 0 ? e19 : e4)) { e2 += ((e15 + 64u) % (e6 | 2)); continue; }
      } }
      [branch] if (((array[e13 & 3] ^ (b >> (e18 & 31))) & 1) == 0) { e10 ^= e4; break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { uint t = e2; e2 = e16; e16 = t; }
      } }
      [branch] if (((int(i0) >= int(u) ? uniforms[3].z : v) & 3) != (uint(int(uniforms[3].z) >> (2147483647u & 31)) & 3)) {
        u += uint(min(int(uint(int(i0) >> (u & 31))), int((v < u ? i0 : u))));
        [branch] if (uint(int(u) >> (32u & 31)) < i0) { u = ((v >> (u & 31)) % (2692505767u | 2)); break; }
        [branch] if ((id & 7) < 4) { continue; }
      }
    } }
    e1 += min(uint(max(int(e0), int(e7))), (v ^ e3));
  }
  [branch] if (((int(d) < int(e2) ? e3 : u) & 3) != ((e5 - e17) & 3)) {
    { uint t = e0; e0 = e14; e14 = t; }
    { uint t = e16; e16 = e1; e1 = t; }
    [forcecase] switch ((e15 & v) & 7) {
    case 1: {
      [branch] if (((e18 ^ e19) & 1) == 0) {
        e3 = e0;
        e15 = e9;
      } else {
        v = ((u >> (u & 31)) * 3577792721u);
        d = ((e3 & 3) != ((e11 << (3831534434u & 31)) & 3) ? max(e4, e4) : (e4 & e14));
        { precise uint t = array[id & 3]; e13 = t; }
      }
      [forcecase] switch ((countbits(u)) & 7) {
      case 1: {
        { precise uint t = (int((u & 470068140u)) < int((firstbitlow(id))) ? e16 : (-4294967296.5 < double(int(e6)) ? e8 : 3257473419u)); e19 += t; }
        break;
      }
      default:
      case 6: {
        [branch] if (int(uniforms[u & 3].w) >= int(uniforms[u & 3].w)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 5: {
        e4 ^= ((e10 - 3u) | e15);
        break;
      }
      case 7:
      case 4: {
        { precise uint t = d; e9 = t; }
        break;
      }
      }
      break;
    }
    case 2: {
      [branch] if ((((~v) ^ (e18 << (e14 & 31))) & 1) == 0) {
        e8 += uint(int((e19 << (1189950968u & 31))) >> ((u * 3831371123u) & 31));
        v += uint(int((~u)) >> (uint(max(int(uniforms[3].z), int(1113382551u))) & 31));
      } else {
        e15 = min((e2 - 16777215u), 16777215u);
        { precise uint t = (~array[e0 & 3]); e1 += t; }
        { precise uint t = (firstbithigh(e1)); e8 = t; }
      }
      break;
    }
    case 5: {
      { precise uint t = ((e11 * d) & 3630579604u); e16 += t; }
      [branch] if ((firstbithigh(e18)) < uniforms[e13 & 3].w) {
        [branch] if ((id & 7) < 1) { e2 ^= c; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e4 = ((e7 + 65u) * ((e8 & 3) != (e19 & 3) ? u : e8));
        e18 ^= ((e10 & 1345724332u) << (723310545u & 31));
        v ^= v;
      }
      break;
    }
    case 0:
    case 6: {
      e14 = uniforms[(v + e17) & 3].w;
      break;
    }
    }
    e15 ^= e9;
  } else {
    { precise uint t = (countbits(uint(max(int(u), int(3652124238u))))); e16 ^= t; }
  }
  [branch] if ((e1 % (e16 | 2)) >= (e8 * e19)) {
    [branch] if ((id & 7) < 1) { c ^= ((e7 ^ e0) >> (e7 & 31)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = e8; e8 = e16; e16 = t; }
    e18 ^= ((-uniforms[3].z) << (3403426782u & 31));
  }
  e17 ^= a;
  [forcecase] switch (min(uniforms[2].z, uniforms[2].z) & 7) {
  case 1: {
    array[(e5 % (0u | 2)) & 3] = max(e1, uniforms[1].z);
    break;
  }
  case 5: {
    { uint t = c; c = e7; e7 = t; }
    { precise uint t = (e16 << (3u & 31)); e16 = t; }
    break;
  }
  }
  { uint t = e18; e18 = e7; e7 = t; }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 9) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 10) % 42];
  result[id] = r;
}
