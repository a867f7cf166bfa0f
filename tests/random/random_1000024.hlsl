cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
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
  { uint t = d; d = e15; e15 = t; }
  [branch] if (int(e2) < int((e3 ^ 2147483648u))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { uint t = e7; e7 = a; a = t; }
      [branch] if (((uniforms[uniforms[2].z & 3].w ^ u) & 1) == 0) { continue; }
      [branch] if ((e19 ^ e9) >= b) {
        a ^= ((reversebits(e3)) | 255u);
      } else {
        [branch] if ((firstbithigh(e15)) >= (reversebits(e17))) { e15 += max(typed[e15 & 63], raw.Load((a & 63) * 4)); continue; }
        [branch] if (uint(max(int(e1), int(622306194u))) < (~e0)) { continue; }
        a = (max(e3, 2578228522u) >= (e7 + 1327487177u) ? (-e0) : (e15 | 16777215u));
      }
      [forcecase] switch (a & 7) {
      case 7: {
        c += uint(int(u) >> (4213869029u & 31));
        [branch] if (((typed[u & 63] ^ (u ^ 3517344713u)) & 1) == 0) { e15 ^= max((e8 * id), (c >> (e17 & 31))); break; }
        break;
      }
      case 5: {
        u ^= ((uniforms[3].z << (4294967295u & 31)) ^ 32u);
        [branch] if (u >= uint(min(int(u), int(v)))) { b ^= e5; break; }
        break;
      }
      case 3: {
        u += i0;
        v = i0;
        break;
      }
      case 2: {
        [branch] if (uniforms[i0 & 3].w < uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, u & 7) + 0.5) / 8.0, 0).w))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += (min(v, 4182894624u) + max(i0, 4256024013u));
        break;
      }
      default: {
        u += min((v & 2838836111u), (countbits(i0)));
        break;
      }
      case 4: {
        [branch] if ((uniforms[e7 & 3].w & 3) != (typed[e16 & 63] & 3)) { d = e11; break; }
        break;
      }
      }
    } }
    u = ((int(u) >= int(u) ? u : uniforms[2].z) * 3427316348u);
    b = (e11 - uint(int(e6) >> (e8 & 31)));
    v += ((uniforms[3].z ^ uniforms[0].z) + uint(int(u) >> (u & 31)));
  }
  [branch] if ((uniforms[e14 & 3].w & 3) != (d & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u = (uint(abs(int((u / (v | 1))))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch (min(u, 419562957u) & 7) {
    case 5: {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        v += ((int(u) >= int(u) ? i0 : v) & typed[uniforms[3].z & 63]);
      } }
      break;
    }
    case 0: {
      [branch] if ((((v % (16777215u | 2)) ^ uniforms[v & 3].w) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (e14 & 7) {
      case 1: {
        [branch] if ((id & 7) < 2) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 6: {
        e0 = array[max(uniforms[2].z, c) & 3];
        v += (v / (uniforms[1].z | 1));
        break;
      }
      case 0: {
        e11 = (uint(min(int(e4), int(e12))) & 934811560u);
        break;
      }
      case 3:
      default:
      case 4: {
        e9 = u;
        [branch] if (int(u) < int((i0 / (3271318536u | 1)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    default: {
      [branch] if ((((uniforms[1].z - 1757885252u) ^ uniforms[3].z) & 1) == 0) {
        [branch] if ((max(e11, 3900581109u) & 3) != ((e9 - u) & 3)) { break; }
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        u = (int(i0) < int(uniforms[0].z) ? uint(min(int(i0), int(i0))) : i1);
        [branch] if (((v ^ (uint(abs(int(u))))) & 1) == 0) { u = (((i1 ^ (v & 759585017u)) & 1) == 0 ? (reversebits(uniforms[3].z)) : uniforms[2].z); break; }
        v += ((i1 - 4294967280u) & 1567638560u);
        v += (uint(int(i1) >> (i0 & 31)) ^ min(uniforms[2].z, v));
      } }
      break;
    }
    case 4: {
      e7 = e16;
      break;
    }
    case 6: {
      [branch] if (((raw.Load((i0 & 63) * 4) ^ uint(max(int(uniforms[0].z), int(582936474u)))) & 1) == 0) { e12 ^= (b * i0); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 2) {
        [branch] if (int((u + i0)) < int((u ^ 65u))) { e0 += ((e0 << (3424269307u & 31)) << (2344524860u & 31)); break; }
        e19 += ((b < e6 ? e18 : e14) % ((countbits(e7)) | 2));
        e4 += e2;
        array[(c % (u | 2)) & 3] = e19;
      }
      break;
    }
    }
    [branch] if ((uint(max(int(uniforms[0].z), int(v))) & 3) != ((v * v) & 3)) { a ^= e15; break; }
    e18 += (-(e0 << (4294967295u & 31)));
  } }
  u = (min(v, 4294967280u) * 4189227889u);
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    v ^= uniforms[3].z;
    [branch] if (int((v * v)) >= int((((uniforms[0].z ^ i0) & 1) == 0 ? i0 : i0))) {
      [branch] if ((((i0 * uniforms[1].z) ^ (firstbitlow(v))) & 1) == 0) { break; }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        v = (((i0 & 3) != (i1 & 3) ? uniforms[3].z : uniforms[1].z) < (firstbithigh(u)) ? typed[uniforms[0].z & 63] : (u & i0));
      } }
      e9 ^= uniforms[a & 3].w;
    } else {
      [forcecase] switch ((e15 | e18) & 7) {
      case 2: {
        e19 += uint(max(int(c), int(7u)));
        e15 = (uint(abs(int(e6))));
        break;
      }
      default:
      case 0: {
        array[e4 & 3] = e14;
        break;
      }
      case 6: {
        [branch] if (int((-d)) < int((e2 >= e15 ? id : e17))) { break; }
        [branch] if ((uint(max(int(id), int(2195333464u))) & 3) != ((d % (e9 | 2)) & 3)) { v += (firstbitlow(uniforms[v & 3].w)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    [branch] if ((((e14 + 7u) ^ ((e19 & 3) != (e10 & 3) ? e8 : u)) & 1) == 0) { continue; }
  } }
  [branch] if (int(v) < int(uniforms[v & 3].w)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch (typed[e5 & 63] & 7) {
  case 3:
  case 6: {
    array[uint(int(d) >> (2710596567u & 31)) & 3] = (reversebits(source[uniforms[2].z % 42].y));
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(e5 & 7, e6 & 7) + 0.5) / 8.0, 0).w))) < int((e16 + e6))) {
        e6 += i0;
        e5 = uint(min(int((int(e1) < int(c) ? e1 : e2)), int((uniforms[2].z << (e15 & 31)))));
        [branch] if (int(uint(min(int(e10), int(u)))) < int((e15 << (2134418274u & 31)))) { break; }
        [branch] if ((e8 & v) < uint(max(int(e8), int(3461534465u)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        [branch] if (int(uniforms[2].z) >= int(max(i0, u))) { e1 = ((e3 & e15) | max(e2, e18)); continue; }
      }
      u ^= uniforms[0].z;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        e16 += uint(max(int(uniforms[e8 & 3].w), int(3205603717u)));
        array[(~e10) & 3] = (((e18 & 3) != (u & 3) ? e12 : i1) % (source[e2 % 42].w | 2));
        e6 = raw.Load((uint(min(int(e6), int(e7))) & 63) * 4);
        v = (uniforms[u & 3].w / (2147483648u | 1));
      } }
      [branch] if ((((reversebits(i0)) ^ (i0 / (i0 | 1))) & 1) == 0) { break; }
    } }
    break;
  }
  }
  [forcecase] switch ((v ^ u) & 7) {
  case 3:
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      e1 ^= source[e7 % 42].y;
      { uint t = e6; e6 = d; d = t; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a += uint(int((e13 >> (e10 & 31))) >> ((v * e3) & 31));
        [branch] if ((e16 | 462223203u) >= v) { continue; }
      } }
      [branch] if (int((int(u) >= int(v) ? uniforms[0].z : i0)) >= int((firstbithigh(u)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    array[(e13 * 5u) & 3] = e16;
    break;
  }
  default: {
    v = source[(~u) % 42].w;
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      e4 += (int(source[e18 % 42].x) >= int((uint(abs(int(e17))))) ? (e8 / (i1 | 1)) : (int(e13) >= int(e14) ? e9 : e1));
      [branch] if ((id & 7) < 3) { continue; }
    } }
    array[uint(min(int(e4), int(e18))) & 3] = source[id % 42].x;
    [branch] if ((id & 7) < 6) {
      [branch] if (((e0 ^ (d < e2 ? u : uniforms[3].z)) & 1) == 0) {
        [branch] if (int(uint(min(int(u), int(u)))) >= int(e18)) { v = uniforms[2].z; continue; }
        [branch] if (e3 < (e9 >= e7 ? e14 : e4)) { break; }
      } else {
        a += ((e16 + 812747038u) * (v >> (e19 & 31)));
        v += (-min(uniforms[2].z, 3582627388u));
        { uint t = e14; e14 = e6; e6 = t; }
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        array[min(e7, 499636642u) & 3] = (((id & 7) < 3 ? c : e18) & (-e9));
        e4 = ((int(e14) >= int(e19) ? u : d) << (65u & 31));
        { uint t = e11; e11 = b; b = t; }
      } }
      [branch] if ((((e4 ^ e0) & 1) == 0 ? e0 : d) >= min(e6, e3)) { u = (typed[uniforms[2].z & 63] - (reversebits(v))); break; }
    }
  } }
  e9 += ((e1 >> (3u & 31)) >= ((id & 7) < 1 ? e9 : e9) ? (e18 * e6) : (e6 % (e5 | 2)));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 11) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 8) % 42];
  result[id] = r;
}
