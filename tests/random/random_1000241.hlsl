cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);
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
  d += ((e0 / (1815327561u | 1)) ^ e8);
  array[(a * e5) & 3] = e6;
  [branch] if (int(array[e12 & 3]) < int((e16 * 65u))) {
    [branch] if ((((countbits(uniforms[0].z)) ^ uniforms[u & 3].w) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u = (uint(int(u) >> (i0 & 31)) | (i0 << (3264266035u & 31)));
      } }
      u ^= ((~uniforms[1].z) * (u + 1741004203u));
      e4 = (array[e16 & 3] >> ((((uniforms[2].z ^ u) & 1) == 0 ? e5 : e11) & 31));
      e9 ^= uint(max(int(uint(max(int(e16), int(4243935661u)))), int(2391629058u)));
    } else {
      array[e2 & 3] = ((d * c) * 498289057u);
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = e15; e15 = e8; e8 = t; }
        e1 += ((uint(abs(int(e11)))) << (e8 & 31));
        e12 += ((countbits(e7)) - 2090328254u);
      } }
      e13 ^= ((-e9) * (e13 << (e19 & 31)));
    }
    [branch] if (int((~u)) >= int(uniforms[0].z)) {
      e16 = (e10 % ((e7 >> (1654115251u & 31)) | 2));
      array[(uniforms[2].z >= e13 ? b : c) & 3] = uniforms[2].z;
    } else {
      v ^= ((u ^ uniforms[0].z) ^ (u >= u ? v : u));
      { uint old; InterlockedXor(slots[id], uint(int(v) >> (e11 & 31)), old); c ^= old; }
      d ^= ((~uniforms[2].z) - (e18 | 7u));
    }
  }
  [branch] if ((e6 + a) >= (b >> (5u & 31))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (((e3 ^ max(e19, a)) & 1) == 0) {
    { uint t = e10; e10 = c; c = t; }
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((uniforms[1].z & 392359110u) < (reversebits(e2))) { u = ((u / (0u | 1)) & uint(min(int(u), int(3867856831u)))); break; }
      [branch] if (int((i0 & u)) < int((u << (3255398202u & 31)))) { v = uint(min(int(uint(int(image.SampleLevel(nearest, (float2(u & 7, i0 & 7) + 0.5) / 8.0, 0).x))), int((u / (3486027671u | 1))))); break; }
      e3 = (uint(abs(int((d - e16)))));
    } }
  }
  e17 += ((b >> (641u & 31)) % ((e17 % (65u | 2)) | 2));
  [branch] if ((((-uniforms[1].z) ^ (uniforms[0].z * uniforms[3].z)) & 1) == 0) {
    e0 = (e4 * uint(max(int(id), int(e3))));
  } else {
    e5 += id;
    b ^= (max(e0, uniforms[0].z) << ((e3 >= e13 ? id : e17) & 31));
    e4 = e18;
    { uint old; InterlockedCompareExchange(slots[id], uniforms[3].z, (u >> (16777215u & 31)), old); a ^= old; }
  }
  [branch] if (uint(int(v) >> (uniforms[3].z & 31)) >= (v | v)) { v += uint(int((int(u) >= int(u) ? u : uniforms[2].z)) >> (uniforms[3].z & 31)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  e1 ^= (e7 << (uniforms[e2 & 3].w & 31));
  e19 = ((e15 + 641u) - 1219412773u);
  [forcecase] switch (uint(max(int(e7), int(e18))) & 7) {
  case 3: {
    [branch] if (max(v, 4174460985u) >= (uniforms[2].z & uniforms[2].z)) {
      e10 += max((e3 * e16), 2807499450u);
      v += (u % ((uniforms[1].z * v) | 2));
      v ^= uniforms[1].z;
    } else {
      e17 += uint(int(min(e12, 3962002244u)) >> (7u & 31));
    }
    break;
  }
  case 1: {
    u ^= v;
    break;
  }
  case 0: {
    e7 ^= (max(u, 2401093735u) ^ uint(max(int(e10), int(e14))));
    break;
  }
  default: {
    e14 += texels.Load(int3(uniforms[3].z & 7, uint(max(int(e18), int(e15))) & 7, 0)).z;
    [branch] if (int((((v ^ uniforms[2].z) & 1) == 0 ? e11 : b)) >= int(min(e14, 16u))) { { uint t = e16; e16 = e9; e9 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  d ^= (uint(abs(int(uint(int(image.SampleLevel(nearest, (float2(b & 7, e2 & 7) + 0.5) / 8.0, 0).w))))));
  [branch] if (((firstbitlow(e19)) & 3) != ((e4 ^ e18) & 3)) {
    [forcecase] switch (((id & 7) < 1 ? a : c) & 7) {
    case 4: {
      [branch] if (((uniforms[2].z >> (v & 31)) & 3) != ((u | u) & 3)) {
        v += (u - uint(max(int(uniforms[0].z), int(uniforms[1].z))));
      } else {
        e7 += (((reversebits(e3)) & 3) != ((a & 32u) & 3) ? uint(int(b) >> (64u & 31)) : (e6 * v));
        [branch] if (v < (u >= u ? uniforms[2].z : uniforms[1].z)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e19 += (uint(max(int(u), int(e10))) * 3678814839u);
        b = array[array[e10 & 3] & 3];
      }
      break;
    }
    default: {
      u = ((u % (u | 2)) / ((int(u) < int(uniforms[2].z) ? u : u) | 1));
      break;
    }
    case 3: {
      [branch] if (e6 >= e17) { a ^= e10; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      e13 += e0;
      break;
    }
    case 2: {
      e13 = ((((-e16) ^ e10) & 1) == 0 ? e1 : (e8 & uniforms[3].z));
      e1 += (e15 * (a | 1u));
      break;
    }
    }
  } else {
    e19 += d;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((e19 / (c | 1))) >= int(uint(int(e17) >> (e4 & 31)))) { e16 ^= array[max(e15, 0u) & 3]; continue; }
        v += (int((i0 | u)) < int(max(i1, u)) ? ((u & 3) != (uniforms[2].z & 3) ? u : v) : (i1 ^ i0));
      } }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    e13 += e19;
    [branch] if (e2 >= uint(int(e9) >> (e10 & 31))) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b += array[(e3 + 437721545u) & 3];
      } }
      v = v;
      [forcecase] switch (c & 7) {
      case 5: {
        e8 = array[(id ^ 2093789212u) & 3];
        break;
      }
      case 6: {
        c ^= uint(max(int((e11 - b)), int((uint(abs(int(e10)))))));
        break;
      }
      case 0: {
        v ^= (((u & 3) != (v & 3) ? i0 : uniforms[2].z) & 3549266596u);
        break;
      }
      default: {
        b ^= texels.Load(int3(array[id & 3] & 7, (i0 / (e4 | 1)) & 7, 0)).w;
        break;
      }
      }
      [branch] if (int((e18 >> (c & 31))) < int((uniforms[1].z % (c | 2)))) { u = (texels.Load(int3(v & 7, i0 & 7, 0)).z / (255u | 1)); break; }
    } else {
      [branch] if ((((uniforms[1].z & u) ^ texels.Load(int3(uniforms[0].z & 7, uniforms[1].z & 7, 0)).x) & 1) == 0) { break; }
      [branch] if ((uniforms[0].z & 3) != (e18 & 3)) {
        e12 = min(e9, max(e10, e15));
        [branch] if ((((int(e12) >= int(a) ? e3 : d) ^ e14) & 1) == 0) { c = (countbits(uint(int(e14) >> (e18 & 31)))); break; }
      }
      [forcecase] switch (max(b, 2347853720u) & 7) {
      case 6: {
        e6 += (firstbithigh(e10));
        { uint old; InterlockedXor(slots[id], (firstbithigh(b)), old); a ^= old; }
        break;
      }
      case 7: {
        [branch] if ((((e14 << (i0 & 31)) ^ (id * e10)) & 1) == 0) { break; }
        v = uint(int(image.SampleLevel(nearest, (float2((u & v) & 7, uniforms[u & 3].w & 7) + 0.5) / 8.0, 0).w));
        break;
      }
      case 5: {
        array[(uniforms[0].z + 1914300743u) & 3] = (((max(e17, 3006926655u) ^ (e16 + e8)) & 1) == 0 ? min(e19, e18) : uint(min(int(c), int(635984825u))));
        e16 ^= (int((e8 < e5 ? e0 : i0)) >= int((e12 % (e13 | 2))) ? e4 : min(e12, e0));
        break;
      }
      case 0: {
        v ^= ((uint(abs(int(uniforms[0].z)))) | (-i0));
        break;
      }
      case 3: {
        [branch] if (int((u - u)) >= int((firstbitlow(i0)))) { v += u; break; }
        e4 += ((uniforms[0].z < e15 ? e18 : c) / ((e7 << (1047642514u & 31)) | 1));
        break;
      }
      }
    }
    [branch] if ((d / (2157126787u | 1)) >= e3) { { uint t = e12; e12 = d; d = t; } continue; }
  } }
  array[(a | v) & 3] = id;
  e2 ^= (e14 * 3633383878u);
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 40) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedCompareExchange(exchange[id * 5 % 42], r.x, r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[14], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 7) % 42];
  result[id] = r;
}
