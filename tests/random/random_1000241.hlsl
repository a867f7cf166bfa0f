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
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    e17 += (uint(int(image.SampleLevel(nearest, (float2(uniforms[3].z & 7, u & 7) + 0.5) / 8.0, 0).z)) / ((e18 + 3594500189u) | 1));
  } }
  e6 += (uint(int(e13) >> (e17 & 31)) * (u & b));
  { uint old; InterlockedExchange(slots[id], (e5 >> (uniforms[2].z & 31)), old); a ^= old; }
  [branch] if ((id & 3) != (texels.Load(int3(e12 & 7, c & 7, 0)).y & 3)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch ((e15 - 643467428u) & 7) {
      case 5: {
        [branch] if (((uint(max(int(e5), int(2808361578u))) ^ (e7 >> (386222266u & 31))) & 1) == 0) { array[uniforms[b & 3].w & 3] = e8; break; }
        { uint t = e14; e14 = e17; e17 = t; }
        break;
      }
      case 7:
      case 4:
      case 2:
      case 1: {
        [branch] if ((i0 ^ v) >= (-u)) { array[min(i0, id) & 3] = (((e9 ^ (uint(abs(int(e11))))) & 1) == 0 ? e8 : min(e17, 64u)); break; }
        break;
      }
      }
    } }
  }
  u += v;
  array[(e15 * e10) & 3] = array[uint(max(int(e0), int(64u))) & 3];
  e3 += array[(v << (b & 31)) & 3];
  { uint t = e5; e5 = e19; e19 = t; }
  { uint old; InterlockedMax(slots[id], e6, old); d ^= old; }
  v ^= ((u ^ uniforms[0].z) ^ (u >= u ? v : u));
  { uint old; InterlockedXor(slots[id], uint(int(v) >> (e11 & 31)), old); c ^= old; }
  d ^= ((~uniforms[2].z) - (e18 | 7u));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if ((((uniforms[0].z / (u | 1)) ^ (u << (i0 & 31))) & 1) == 0) { continue; }
      [branch] if (int((i0 * 3855718374u)) >= int(uint(min(int(uniforms[0].z), int(i1))))) {
        [branch] if (((e16 ^ e19) & 1) == 0) { u += uint(int(uniforms[u & 3].w) >> ((firstbithigh(i0)) & 31)); break; }
        [branch] if ((i1 & 392359110u) < (reversebits(e2))) { break; }
        [branch] if (int((i0 & u)) < int((u << (3255398202u & 31)))) { v = uint(min(int(uint(int(image.SampleLevel(nearest, (float2(u & 7, i0 & 7) + 0.5) / 8.0, 0).x))), int((u / (3486027671u | 1))))); break; }
      } else {
        u = uniforms[uint(int(image.SampleLevel(nearest, (float2(i0 & 7, i0 & 7) + 0.5) / 8.0, 0).w)) & 3].w;
        v = uniforms[(i0 >= i1 ? i1 : uniforms[1].z) & 3].w;
      }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        [branch] if ((((b & 3) != (u & 3) ? id : id) & 3) != ((e12 | 1563523519u) & 3)) { break; }
        { uint t = e10; e10 = e5; e5 = t; }
        v = uint(max(int((i2 * u)), int(625658292u)));
      } }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        array[(e9 % (a | 2)) & 3] = (~(e14 + 0u));
        e16 += i2;
        v = texels.Load(int3((i0 >> (i0 & 31)) & 7, uint(int(u) >> (u & 31)) & 7, 0)).w;
      } }
    } }
    [branch] if ((id & 7) < 5) { break; }
    e10 ^= u;
    [branch] if (((uniforms[v & 3].w ^ (e16 << (b & 31))) & 1) == 0) { array[uint(int(image.SampleLevel(nearest, (float2(d & 7, v & 7) + 0.5) / 8.0, 0).y)) & 3] = uint(min(int(e8), int((e8 | 16777215u)))); break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        v += i2;
        [branch] if (int(uint(min(int(i0), int(4011725909u)))) >= int(uint(min(int(v), int(i1))))) { continue; }
        e1 = (((b & 3) != (e18 & 3) ? e19 : e11) & 31u);
        array[e9 & 3] = ((i2 / (e13 | 1)) >= uint(int(v) >> (b & 31)) ? (i2 >> (1957304143u & 31)) : (i2 << (e19 & 31)));
      } }
      [branch] if (uint(int(id) >> (e10 & 31)) >= (e15 % (2494616467u | 2))) {
        { uint old; InterlockedCompareExchange(slots[id], (u & 2147483647u), (i1 / (e9 | 1)), old); a ^= old; }
        e8 += ((e4 | 1u) >> (uint(int(e11) >> (b & 31)) & 31));
        e17 ^= e2;
      }
      [branch] if ((((firstbithigh(u)) ^ v) & 1) == 0) { break; }
    } }
  } }
  [forcecase] switch (uniforms[v & 3].w & 7) {
  case 2: {
    [branch] if ((uniforms[0].z | v) >= u) {
      [branch] if (((u | 3017675863u) & 3) != ((a >> (e0 & 31)) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v = ((u - u) >> (uint(max(int(uniforms[0].z), int(uniforms[1].z))) & 31));
      e0 ^= array[(e3 << (e14 & 31)) & 3];
      e2 ^= a;
    } else {
      [branch] if (id >= v) {
        array[(~e4) & 3] = id;
        u ^= (v >> ((firstbitlow(uniforms[2].z)) & 31));
        e13 += ((((e19 & 3) != (e4 & 3) ? e17 : e0) & 3) != (array[e19 & 3] & 3) ? e15 : e5);
      }
      e18 = ((e1 | 4161309637u) << (array[d & 3] & 31));
      u ^= (uniforms[v & 3].w + (~uniforms[0].z));
    }
    v += (~(reversebits(v)));
    break;
  }
  case 7: {
    e13 += e0;
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u ^= u;
    } }
    break;
  }
  case 1: {
    u ^= v;
    c += c;
    break;
  }
  case 5:
  default: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch (u & 7) {
      case 3:
      case 4: {
        e10 = e10;
        break;
      }
      default: {
        [branch] if ((e7 & id) >= array[a & 3]) { break; }
        break;
      }
      case 5: {
        e5 ^= uniforms[(e5 / (e5 | 1)) & 3].w;
        break;
      }
      }
      [branch] if (int((e7 << (id & 31))) >= int(array[e16 & 3])) { continue; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        b += max((uint(abs(int(e1)))), texels.Load(int3(e18 & 7, e11 & 7, 0)).z);
        e1 ^= uniforms[d & 3].w;
        u = ((u * v) | 2165104182u);
        { uint t = e3; e3 = e18; e18 = t; }
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v += ((u + uniforms[3].z) / ((v + i0) | 1));
        [branch] if (int(d) >= int(uint(int(uniforms[0].z) >> (i1 & 31)))) { e19 ^= uint(int(texels.Load(int3(e6 & 7, e15 & 7, 0)).x) >> (e11 & 31)); continue; }
        [branch] if ((e14 | 3047635473u) < uint(int(image.SampleLevel(nearest, (float2(e12 & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).x))) { continue; }
        e13 += min((e15 & uniforms[1].z), 3960484057u);
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      v = (uniforms[3].z % (255u | 2));
      [forcecase] switch (e5 & 7) {
      case 3: {
        [branch] if (int((e18 >> (c & 31))) < int((uniforms[1].z % (c | 2)))) { u = (texels.Load(int3(v & 7, i0 & 7, 0)).z / (255u | 1)); break; }
        v ^= (v % (uniforms[3].z | 2));
        break;
      }
      case 6: {
        e6 = uint(int(image.SampleLevel(nearest, (float2((e7 / (1191951636u | 1)) & 7, (a << (129672507u & 31)) & 7) + 0.5) / 8.0, 0).w));
        [branch] if (((v ^ (uint(abs(int(uniforms[0].z))))) & 1) == 0) { e2 = uint(max(int((e10 + e9)), int((e4 - id)))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        e13 += ((e15 * v) / (uint(max(int(d), int(e14))) | 1));
        v += uint(int(((v & 3) != (u & 3) ? uniforms[0].z : i0)) >> (uint(min(int(v), int(uniforms[0].z))) & 31));
        break;
      }
      case 2: {
        u += (u & 2147483647u);
        break;
      }
      case 0: {
        [branch] if (e0 < (v * v)) { array[(e11 >> (e1 & 31)) & 3] = (e18 + 5u); break; }
        break;
      }
      }
      [branch] if (int((e11 + e6)) < int((a + e11))) { continue; }
    } }
    break;
  }
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 27) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAnd(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[18], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 39) % 42];
  result[id] = r;
}
