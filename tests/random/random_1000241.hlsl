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
  [forcecase] switch (uint(min(int(v), int(uniforms[1].z))) & 7) {
  case 1:
  case 3: {
    [branch] if (int(b) < int((c & 3509418050u))) { v += ((uniforms[1].z ^ u) & (uniforms[1].z >> (uniforms[1].z & 31))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (uniforms[2].z < (int(u) >= int(uniforms[2].z) ? i0 : i0)) {
        e1 = ((uint(abs(int(e0)))) - 31u);
        e15 += uint(max(int(e19), int((e15 - uniforms[2].z))));
      } else {
        v += (uniforms[3].z / ((u / (1216469586u | 1)) | 1));
      }
    } }
    break;
  }
  case 4: {
    [forcecase] switch ((v / (428706258u | 1)) & 7) {
    default: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[(id ^ e12) & 3] = e9;
      } }
      break;
    }
    case 5: {
      [branch] if ((int(d) < int(e2) ? e0 : e13) < uint(max(int(v), int(e2)))) {
        { uint old; InterlockedMax(slots[id], b, old); b ^= old; }
      } else {
        e16 = (e10 % ((e7 >> (1654115251u & 31)) | 2));
        array[(uniforms[2].z >= e13 ? b : c) & 3] = uniforms[2].z;
      }
      break;
    }
    case 4:
    case 0: {
      v ^= ((u ^ uniforms[0].z) ^ (u >= u ? v : u));
      { uint old; InterlockedXor(slots[id], uint(int(v) >> (e11 & 31)), old); c ^= old; }
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d = a;
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v += max((uniforms[0].z * uniforms[2].z), u);
        e6 = (uniforms[3].z / (1u | 1));
        [branch] if ((id & 7) < 4) { e16 ^= (((e5 & 3) != (e2 & 3) ? e18 : a) ^ 660899776u); continue; }
      } }
      break;
    }
    }
    break;
  }
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (int((u % (e4 | 2))) < int(e7)) { break; }
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((((i0 & 2u) ^ uniforms[2].z) & 1) == 0) { break; }
    } }
    break;
  }
  case 5: {
    [branch] if ((v & e8) < (e4 - d)) {
      b ^= (((id & 7) < 1 ? e17 : u) % (e15 | 2));
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        e12 ^= (int((e18 | e7)) < int(min(e12, e0)) ? uint(int(e12) >> (1u & 31)) : max(e17, b));
      } }
    }
    { uint t = e16; e16 = e1; e1 = t; }
    break;
  }
  }
  [branch] if ((e11 >> (65535u & 31)) >= max(e0, uniforms[0].z)) { v += uniforms[uniforms[v & 3].w & 3].w; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u += ((v % (2041918242u | 2)) + 71912647u);
  array[e3 & 3] = (countbits((e11 % (uniforms[3].z | 2))));
  [branch] if (((uint(int(image.SampleLevel(nearest, (float2(v & 7, e5 & 7) + 0.5) / 8.0, 0).w)) ^ (v % (4294967295u | 2))) & 1) == 0) {
    e14 += ((e13 + 2u) % (3u | 2));
    e4 = min(e2, 629156473u);
    e1 ^= (e7 << (uniforms[e2 & 3].w & 31));
  } else {
    array[(countbits(e15)) & 3] = e12;
  }
  e19 = (~(uint(abs(int(d)))));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (int(d) < int((id << (2787013817u & 31)))) {
        v ^= uniforms[(i1 >> (v & 31)) & 3].w;
        e3 += e15;
      } else {
        [branch] if (((u * v) & 3) != ((uniforms[0].z & i1) & 3)) { break; }
        e1 ^= (array[e13 & 3] + 2357642658u);
      }
      array[(e1 / (b | 1)) & 3] = ((~e14) >> (3509954373u & 31));
      u += ((i1 << (16777215u & 31)) ^ uint(max(int(i0), int(1949080915u))));
      [branch] if ((uint(int(e14) >> (31u & 31)) & 3) != (e10 & 3)) {
        array[(firstbithigh(e11)) & 3] = ((e15 + 1850975503u) / ((e11 / (a | 1)) | 1));
        v = uniforms[2].z;
      }
    } }
    [branch] if (min(e14, 16u) < (e12 < e15 ? v : e8)) {
      [forcecase] switch (uniforms[v & 3].w & 7) {
      case 3: {
        e4 += array[(e9 % (65535u | 2)) & 3];
        break;
      }
      case 1:
      case 5: {
        c += v;
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        e9 = array[e9 & 3];
        e10 = ((d - e10) >> (e9 & 31));
        { uint t = e1; e1 = e3; e3 = t; }
      } }
    }
    e0 ^= array[(e3 << (e14 & 31)) & 3];
  } }
  e2 ^= a;
  v = v;
  [branch] if (int((countbits(u))) >= int((~u))) {
    [branch] if (e10 >= uniforms[1].z) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(((e16 & 3) != (e19 & 3) ? e4 : e17)) < int(max(e6, 2234887089u))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (u < (v >> (31u & 31))) { c = ((e5 % (e1 | 2)) / ((d >= b ? e7 : e8) | 1)); break; }
      } }
      { uint t = e4; e4 = e17; e17 = t; }
    } else {
      [forcecase] switch (uint(int(uniforms[3].z) >> (v & 31)) & 7) {
      case 1: {
        e0 ^= ((e8 & uniforms[3].z) >= e1 ? (e4 >> (e13 & 31)) : (a + u));
        break;
      }
      case 5:
      case 7: {
        a ^= ((firstbithigh(e16)) / (829235974u | 1));
        e7 ^= array[(uint(abs(int(e18)))) & 3];
        break;
      }
      default: {
        e5 ^= uniforms[(e5 / (e5 | 1)) & 3].w;
        break;
      }
      case 3: {
        v ^= uniforms[(v << (v & 31)) & 3].w;
        break;
      }
      }
    }
    [branch] if (max(a, a) < e16) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (((v / (1359808660u | 1)) & 3) != ((i0 % (111553423u | 2)) & 3)) { continue; }
      } }
      e1 ^= ((id | e1) + (-e12));
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((id & 7) < 6) { v += min((v + i0), uniforms[0].z); break; }
      [branch] if (e11 < (u * e8)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      e7 = ((e0 % (c | 2)) / (1329352522u | 1));
    } }
    [branch] if ((uint(int(image.SampleLevel(nearest, (float2(e12 & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).x)) & 3) != ((e7 << (b & 31)) & 3)) {
      e15 += uint(max(int(uint(int(e17) >> (e2 & 31))), int(min(e15, e1))));
      b ^= texels.Load(int3(array[id & 3] & 7, (v / (e4 | 1)) & 7, 0)).w;
    } else {
      c += uint(max(int((e6 - v)), int(1086008840u)));
      e4 += ((uniforms[0].z << (e9 & 31)) * 2804182981u);
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        b = e11;
        v ^= i0;
        [branch] if (((max(u, i1) ^ (firstbithigh(u))) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        e2 = uint(max(int((e10 + e9)), int((e4 - id))));
        [branch] if ((uint(abs(int(i1)))) >= (uniforms[3].z + i1)) { break; }
      } }
      v = ((-v) >= (i0 & uniforms[3].z) ? max(v, u) : uniforms[0].z);
      [forcecase] switch ((v / (u | 1)) & 7) {
      case 4:
      case 6: {
        [branch] if (min(e0, id) < e10) { v = (~texels.Load(int3(uniforms[2].z & 7, uniforms[3].z & 7, 0)).y); break; }
        break;
      }
      default: {
        array[(v * b) & 3] = e13;
        break;
      }
      case 5: {
        array[(e6 >> (225303172u & 31)) & 3] = ((e11 + e19) + uint(int(e5) >> (e17 & 31)));
        break;
      }
      }
    } }
    [branch] if ((max(v, uniforms[2].z) & 3) != (uniforms[uniforms[0].z & 3].w & 3)) {
      e0 ^= e12;
      e9 += c;
      e8 ^= (uint(int(u) >> (64u & 31)) | (e12 % (e13 | 2)));
    } else {
      u += uint(int(uint(min(int(uniforms[1].z), int(u)))) >> (16777215u & 31));
      [branch] if ((uniforms[0].z >> (2161555129u & 31)) >= (((u ^ uniforms[2].z) & 1) == 0 ? v : uniforms[3].z)) {
        u = (u - 4294967280u);
        array[(e19 & e15) & 3] = texels.Load(int3((d / (uniforms[0].z | 1)) & 7, uint(int(b) >> (e15 & 31)) & 7, 0)).x;
        v ^= max(uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).w)), (u | 415026639u));
      } else {
        u ^= (~v);
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (((id ^ id) & 3) != (e0 & 3)) { break; }
        v ^= texels.Load(int3((uniforms[1].z - uniforms[2].z) & 7, (uniforms[3].z >> (v & 31)) & 7, 0)).y;
      } }
    }
  }
  { uint t = e3; e3 = e10; e10 = t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch (u & 7) {
    case 0: {
      [forcecase] switch ((countbits(e15)) & 7) {
      case 3: {
        { uint old; InterlockedAdd(slots[id], (uint(abs(int(e5)))), old); a ^= old; }
        [branch] if ((id & 7) < 5) { e6 = array[(c | c) & 3]; break; }
        break;
      }
      case 7: {
        e10 = e7;
        break;
      }
      case 6: {
        { uint t = e15; e15 = c; c = t; }
        break;
      }
      case 4: {
        u = u;
        [branch] if (int(uint(max(int(d), int(e9)))) < int((firstbithigh(e6)))) { break; }
        break;
      }
      default: {
        u ^= (min(i0, v) % (2u | 2));
        break;
      }
      case 0: {
        [branch] if ((id & 7) < 2) { u += (~max(u, 22388474u)); break; }
        break;
      }
      }
      break;
    }
    case 5: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v += ((uniforms[0].z >> (u & 31)) + i1);
        v = (firstbitlow((i0 >> (673102018u & 31))));
        [branch] if (int(uniforms[i1 & 3].w) >= int(min(u, 356980524u))) { continue; }
        u += uniforms[(uint(abs(int(i0)))) & 3].w;
      } }
      [branch] if (((i0 ^ uniforms[3].z) & 1) == 0) {
        [branch] if ((b >> (e17 & 31)) >= (b & e14)) { u ^= uint(int(u) >> (3694707824u & 31)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e9 += (firstbithigh((e18 & e19)));
        e15 = (uint(int(d) >> (e14 & 31)) - (e16 / (641u | 1)));
        v += u;
      }
      break;
    }
    }
    a += uint(min(int((e0 + c)), int(uint(int(e15) >> (e17 & 31)))));
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((e3 & 3) != ((e3 / (e15 | 1)) & 3)) { e10 ^= array[e18 & 3]; continue; }
      [branch] if ((id & 7) < 4) {
        [branch] if ((v >> (i1 & 31)) >= uint(int(image.SampleLevel(nearest, (float2(i0 & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).x))) { e12 += (uint(abs(int((uniforms[0].z + 3023904844u))))); continue; }
      } else {
        array[(v ^ 3729368524u) & 3] = ((a & e6) & (firstbithigh(e1)));
        [branch] if (uniforms[v & 3].w >= uniforms[i1 & 3].w) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    v += uniforms[uint(int(i0) >> (i0 & 31)) & 3].w;
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 16) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedXor(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[29], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 23) % 42];
  result[id] = r;
}
