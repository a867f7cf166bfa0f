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
  e15 ^= source[a % 42].y;
  array[(e7 >> (417753973u & 31)) & 3] = uint(int(uint(min(int(id), int(e1)))) >> (1491832343u & 31));
  e19 = uint(max(int((e17 >= e12 ? e4 : e7)), int((firstbithigh(e2)))));
  v ^= (uniforms[uniforms[2].z & 3].w * 2692210403u);
  [forcecase] switch (raw.Load((u & 63) * 4) & 7) {
  case 4:
  case 1:
  case 2: {
    e8 = (max(e19, 2288293945u) | u);
    break;
  }
  case 5: {
    { uint t = e4; e4 = e13; e13 = t; }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int((a | 5u)) < int((e15 | 16777215u))) { e12 ^= uint(int(e15) >> (266891031u & 31)); continue; }
    } }
    break;
  }
  }
  e19 += (uint(int(uniforms[0].z) >> (1610732784u & 31)) | 2468069612u);
  [branch] if (((v ^ u) & 1) == 0) {
    [branch] if (int(array[id & 3]) < int((c >> (e17 & 31)))) {
      [branch] if (((e12 ^ min(v, 1593471550u)) & 1) == 0) {
        e3 += e15;
        v += uint(int(v) >> (1766935827u & 31));
        u += min((firstbithigh(uniforms[0].z)), 641u);
        array[(uint(abs(int(uniforms[3].z)))) & 3] = ((b + e12) * array[e5 & 3]);
      } else {
        v = uniforms[1].z;
        u ^= (~uniforms[v & 3].w);
        e5 = e12;
      }
    } else {
      [forcecase] switch ((countbits(u)) & 7) {
      case 0: {
        e12 = uint(max(int((e3 ^ 65535u)), int(1466182747u)));
        e6 = (-(id & e1));
        break;
      }
      case 6: {
        [branch] if ((uniforms[e7 & 3].w & 3) != (typed[e16 & 63] & 3)) { d = e11; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        b = ((e15 < e4 ? b : e19) * 3427316348u);
        b = (e11 - uint(int(e6) >> (e8 & 31)));
        break;
      }
      case 7: {
        u = ((reversebits(uniforms[0].z)) ^ uint(int(u) >> (u & 31)));
        break;
      }
      case 1: {
        e11 ^= (firstbithigh(uniforms[e14 & 3].w));
        break;
      }
      case 3: {
        e1 += ((uint(abs(int(e1)))) < (-e12) ? texels.Load(int3(e7 & 7, e10 & 7, 0)).z : (firstbitlow(e3)));
        break;
      }
      }
    }
  } else {
    { uint t = e12; e12 = e11; e11 = t; }
    [branch] if ((id & 7) < 4) {
      u += (max(uniforms[0].z, uniforms[1].z) ^ (v * u));
      u += uniforms[3].z;
      e14 ^= source[u % 42].x;
      d = ((b >> (c & 31)) < e16 ? (-v) : texels.Load(int3(e17 & 7, uniforms[2].z & 7, 0)).w);
    } else {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        e17 = (i0 / (array[e3 & 3] | 1));
        e3 += (array[e16 & 3] << ((e9 | 2147483648u) & 31));
        [branch] if (u < i0) { break; }
      } }
    }
    { uint t = a; a = e17; e17 = t; }
    [branch] if ((((e9 - 2147483647u) ^ (((a ^ e19) & 1) == 0 ? e6 : c)) & 1) == 0) { v ^= v; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  e11 += u;
  e2 = array[min(e10, a) & 3];
  v += uniforms[u & 3].w;
  [branch] if (uniforms[3].z >= (-uniforms[0].z)) {
    [branch] if (uniforms[0].z < v) {
      e3 = (reversebits((reversebits(e6))));
      [branch] if (((uniforms[3].z ^ (reversebits(u))) & 1) == 0) {
        v += ((v - 4294967280u) & 1567638560u);
        v += (uint(int(v) >> (uniforms[1].z & 31)) ^ (uniforms[3].z / (uniforms[2].z | 1)));
        array[((id & 7) < 3 ? a : e16) & 3] = (~(((d ^ a) & 1) == 0 ? e4 : e16));
      } else {
        v ^= min(uint(max(int(v), int(uniforms[3].z))), min(uniforms[0].z, u));
      }
    } else {
      [branch] if ((uniforms[3].z << (4294967295u & 31)) >= uint(max(int(u), int(uniforms[3].z)))) {
        u += ((v - 1446088348u) % ((u + 2147483648u) | 2));
      }
    }
    v = min((uint(abs(int(uniforms[0].z)))), max(u, 2091702714u));
    [branch] if ((-e15) >= (e2 << (2u & 31))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b += source[((id & 7) < 4 ? id : b) % 42].y;
        v = typed[v & 63];
      } }
      [branch] if (int(min(uniforms[1].z, 4189227889u)) >= int((v << (v & 31)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      e8 ^= e0;
      u += uniforms[(uniforms[1].z & uniforms[3].z) & 3].w;
    }
  }
  [branch] if (int(u) >= int((uniforms[2].z / (455986552u | 1)))) {
    e12 = uint(max(int((e0 | e14)), int((b | 641u))));
    b += v;
    u = uniforms[u & 3].w;
  }
  e3 ^= (firstbithigh(c));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 3) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 25) % 42];
  result[id] = r;
}
