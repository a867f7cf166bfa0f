cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((firstbithigh(a)) & 3) != ((a / (d | 1)) & 3)) {
      [branch] if (i0 < uint(int(u) >> (10704564u & 31))) {
        u ^= ((int(i0) < int(uniforms[3].z) ? v : v) | (v >> (5u & 31)));
        d ^= ((~id) & (d ^ v));
        c ^= ((c ^ uniforms[2].z) * min(c, b));
        c += (reversebits((id ^ b)));
      }
      [branch] if ((id | 5u) >= min(c, 641u)) { continue; }
      v ^= i0;
    }
    array[(b & 3447912766u) & 3] = ((a % (uniforms[0].z | 2)) - 5u);
  } }
  [branch] if (uniforms[2].z < (id < d ? a : d)) {
    [forcecase] switch ((int(id) >= int(v) ? a : b) & 7) {
    case 5: {
      d += uint(min(int(texels.Load(int3(d & 7, b & 7, 0)).x), int(1u)));
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = c; c = d; d = t; }
      } }
      a = uniforms[1].z;
      break;
    }
    default:
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= i0;
        array[uniforms[1].z & 3] = uniforms[c & 3].w;
        { uint t = c; c = a; a = t; }
      } }
      break;
    }
    case 3: {
      u ^= texels.Load(int3(uniforms[u & 3].w & 7, min(u, uniforms[1].z) & 7, 0)).w;
      d ^= uint(int(uint(max(int(d), int(1430705727u)))) >> (16u & 31));
      break;
    }
    case 1: {
      [branch] if (int((-v)) < int(uint(max(int(d), int(b))))) {
        a = (c % (v | 2));
        b ^= min((id >= uniforms[3].z ? b : u), (int(uniforms[0].z) >= int(c) ? b : a));
      }
      break;
    }
    }
    v += ((v & 3) != ((u - 1680980834u) & 3) ? uint(int(image.SampleLevel(nearest, (float2(v & 7, u & 7) + 0.5) / 8.0, 0).x)) : (-v));
    b = (int(v) >= int((int(uniforms[1].z) >= int(d) ? id : b)) ? b : (d + id));
    [branch] if (int(v) < int((a + b))) {
      c = (reversebits((d >> (b & 31))));
    }
  }
  [branch] if ((a & 3) != ((b / (b | 1)) & 3)) {
    u ^= (uint(min(int(v), int(u))) >> ((u ^ u) & 31));
  } else {
    [branch] if (((a ^ (uint(abs(int(b))))) & 1) == 0) { v += uint(int((v ^ uniforms[3].z)) >> ((v - v) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((v & 779655747u) & 7) {
    case 7: {
      [branch] if ((id & 7) < 6) {
        u += (reversebits(uniforms[2].z));
        c ^= (array[b & 3] | c);
        array[(b % (d | 2)) & 3] = (c & (id << (c & 31)));
        a ^= (d ^ 317041214u);
      } else {
        v ^= ((u - 2749471349u) / (uint(max(int(u), int(uniforms[3].z))) | 1));
        a += ((d & u) * 32u);
        u = ((v + u) / ((v & u) | 1));
        array[c & 3] = b;
      }
      break;
    }
    case 2: {
      array[(id << (d & 31)) & 3] = b;
      break;
    }
    case 4:
    case 6: {
      [forcecase] switch (uint(max(int(b), int(id))) & 7) {
      case 3: {
        d = (texels.Load(int3(d & 7, d & 7, 0)).y - 255u);
        a ^= ((uniforms[3].z | 65u) & (a | 2360040781u));
        break;
      }
      case 0:
      default: {
        b = (array[b & 3] % (d | 2));
        break;
      }
      case 2: {
        d = max((~a), (d - 579064673u));
        c = max((a % (4294967280u | 2)), id);
        break;
      }
      case 4:
      case 5: {
        b += c;
        break;
      }
      }
      break;
    }
    default: {
      [branch] if (v < uint(max(int(v), int(u)))) {
        a ^= ((a << (4294967295u & 31)) >> (255u & 31));
        u += (firstbithigh(uniforms[u & 3].w));
        array[(id % (1370064486u | 2)) & 3] = uint(max(int(texels.Load(int3(d & 7, b & 7, 0)).y), int(641u)));
      }
      b ^= a;
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d = a;
      { uint t = d; d = a; a = t; }
      [branch] if ((((i0 << (i0 & 31)) ^ (v * v)) & 1) == 0) {
        d = (uint(min(int(a), int(i0))) >> (4094784459u & 31));
        u ^= (u >= (uniforms[2].z / (u | 1)) ? uniforms[i0 & 3].w : (v / (uniforms[3].z | 1)));
        [branch] if (((d ^ uint(min(int(c), int(255u)))) & 1) == 0) { u ^= (uint(min(int(v), int(u))) & 851778315u); continue; }
        d ^= max(i0, 1377838706u);
      }
    } }
    [branch] if (min(c, 2638175670u) >= a) {
      [branch] if (((texels.Load(int3(b & 7, d & 7, 0)).y ^ d) & 1) == 0) {
        v = (uniforms[uniforms[0].z & 3].w ^ 65u);
      } else {
        a += (array[b & 3] ^ array[c & 3]);
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u ^= (countbits((u / (i0 | 1))));
      } }
      u += (u - 255u);
    } else {
      [branch] if (((d & v) & 3) != (a & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch ((uniforms[2].z >= uniforms[1].z ? uniforms[1].z : uniforms[0].z) & 7) {
      case 3: {
        u = u;
        b += (uint(int(b) >> (u & 31)) & 65535u);
        break;
      }
      case 2: {
        d += min(uint(max(int(id), int(d))), (b % (2406182051u | 2)));
        array[(id / (a | 1)) & 3] = texels.Load(int3((a / (c | 1)) & 7, uint(min(int(b), int(uniforms[2].z))) & 7, 0)).x;
        break;
      }
      case 5: {
        u ^= max((uint(abs(int(v)))), min(u, 255667508u));
        break;
      }
      }
    }
  }
  [branch] if ((id & 3) != (uint(int(d) >> (16777215u & 31)) & 3)) {
    v ^= (int((((uniforms[0].z ^ v) & 1) == 0 ? u : u)) >= int((countbits(u))) ? (uniforms[2].z ^ 16777215u) : v);
    d += (reversebits((d * c)));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a += ((((a ^ c) & 1) == 0 ? c : id) ^ max(c, 2112814232u));
        b ^= (((b & 3) != (b & 3) ? id : a) >> ((a - i0) & 31));
        u = uniforms[3].z;
        v += v;
      } }
    } }
  }
  d ^= uint(int(uint(int(image.SampleLevel(nearest, (float2(b & 7, a & 7) + 0.5) / 8.0, 0).z))) >> (uint(max(int(uniforms[0].z), int(d))) & 31));
  [branch] if (int(texels.Load(int3(a & 7, d & 7, 0)).y) >= int(min(c, b))) {
    a = (uint(abs(int(uniforms[d & 3].w))));
    [branch] if (uint(min(int(uniforms[1].z), int(d))) < uint(min(int(id), int(d)))) {
      b = max(v, (b | d));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u += texels.Load(int3(v & 7, i0 & 7, 0)).z;
        u += u;
      } }
    } else {
      [branch] if (uint(max(int(id), int(3722888372u))) >= (a >> (id & 31))) {
        a += (reversebits(uniforms[1].z));
        b = uint(int(image.SampleLevel(nearest, (float2(uniforms[a & 3].w & 7, uint(int(a) >> (3863305759u & 31)) & 7) + 0.5) / 8.0, 0).x));
      }
      [branch] if ((uint(min(int(u), int(262839516u))) & 3) != (uniforms[3].z & 3)) { b ^= (u << (array[c & 3] & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    u = uniforms[2].z;
  } else {
    d ^= ((c % (1497674095u | 2)) << (632438351u & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 13) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 2) % 42];
  result[id] = r;
}
