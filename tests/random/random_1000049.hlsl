cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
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
  [branch] if (int((~e7)) < int(e17)) { { precise uint t = ((id & 7) < 6 ? (v >> (e2 & 31)) : array[e15 & 3]); e19 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((((firstbitlow(e19)) ^ (e15 | 670329984u)) & 1) == 0) {
    [branch] if (int((e2 / (4262236797u | 1))) < int(id)) { { precise uint t = (c ^ (e10 * e10)); e7 += t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { precise uint t = (uint(abs(int((uniforms[2].z >> (e1 & 31)))))); e8 += t; }
    [branch] if ((((u | uniforms[3].z) ^ (uniforms[3].z % (uniforms[1].z | 2))) & 1) == 0) {
      d ^= (e15 / (1536244227u | 1));
      e13 = array[min(u, 0u) & 3];
      [branch] if ((((uniforms[3].z ^ uniforms[1].z) & 1) == 0 ? e18 : uniforms[3].z) < (uniforms[1].z / (v | 1))) {
        { uint old; InterlockedAnd(slots[id], max(e13, 5u), old); a ^= old; }
      } else {
        b ^= ((e18 % (u | 2)) * (int(e0) < int(e4) ? e0 : e9));
        e9 += min((a + 4294967280u), 3489542321u);
      }
    } else {
      e19 ^= (u & array[v & 3]);
      e12 ^= uniforms[max(e17, 2147483648u) & 3].w;
    }
    { precise uint t = e12; e13 = t; }
  }
  e5 = ((e0 * uniforms[0].z) << ((e18 | e6) & 31));
  e19 = e1;
  [forcecase] switch (e15 & 7) {
  default: {
    e12 = uint(int(e0) >> (5u & 31));
    break;
  }
  case 5:
  case 3: {
    [branch] if (uint(int(image.SampleLevel(nearest, (float2(e0 & 7, u & 7) + 0.5) / 8.0, 0).z)) >= (e18 & 2829088771u)) { { uint old; InterlockedMin(slots[id], e10, old); a ^= old; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 7: {
    e6 = (e3 ^ (a * 280500748u));
    break;
  }
  case 6: {
    b += v;
    [branch] if (array[e14 & 3] < (countbits(a))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (max(uniforms[1].z, v) < (u % (4294967280u | 2))) { continue; }
      } }
      b += uint(min(int((d & b)), int((e1 / (4294967280u | 1)))));
    } else {
      { precise uint t = (array[b & 3] - 3727221894u); e13 ^= t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = uniforms[(id - 4013792397u) & 3].w; e18 = t; }
        u ^= (uniforms[2].z >> (1589091236u & 31));
        u = uint(min(int(min(u, 65u)), int((u >= uniforms[2].z ? i0 : u))));
        e0 += ((e14 | e5) & 2147483648u);
      } }
    }
    break;
  }
  case 2: {
    u = uint(max(int(min(v, v)), int(3015479201u)));
    [forcecase] switch ((b * e6) & 7) {
    default: {
      e18 ^= (countbits(min(b, 900690166u)));
      break;
    }
    case 1: {
      e11 = (int(uint(int(e16) >> (e1 & 31))) < int((b / (4294967280u | 1))) ? (u - 5u) : uint(max(int(e16), int(7u))));
      [branch] if ((v - e8) >= (e12 << (id & 31))) { e0 += e7; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 6: {
      d ^= uint(min(int(e6), int(uint(int(image.SampleLevel(nearest, (float2(e0 & 7, id & 7) + 0.5) / 8.0, 0).w)))));
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        e6 ^= max((e5 >> (e5 & 31)), ((e5 & 3) != (e10 & 3) ? e16 : e17));
        [branch] if ((~u) >= i0) { v += (uniforms[uniforms[2].z & 3].w / (5u | 1)); continue; }
        array[c & 3] = texels.Load(int3(min(e0, e15) & 7, (v | b) & 7, 0)).w;
        { precise uint t = uint(max(int((e0 / (d | 1))), int((e5 < b ? e14 : e14)))); e0 ^= t; }
      } }
      [branch] if ((((((e5 ^ e13) & 1) == 0 ? e11 : u) ^ (e8 << (e0 & 31))) & 1) == 0) { e7 ^= max((countbits(e16)), e7); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch (e9 & 7) {
    case 3: {
      array[(u + e6) & 3] = ((e5 & e5) ^ (((e17 ^ e13) & 1) == 0 ? v : e10));
      e4 ^= (countbits((-e8)));
      break;
    }
    case 0: {
      [forcecase] switch ((~uniforms[2].z) & 7) {
      case 1: {
        array[(e17 >> (uniforms[0].z & 31)) & 3] = ((e16 | 1u) & (e0 | i0));
        break;
      }
      case 5: {
        array[(e1 ^ 16777215u) & 3] = e5;
        break;
      }
      case 2:
      case 7:
      default: {
        e4 = uint(int(image.SampleLevel(nearest, (float2((d + e4) & 7, (e10 / (e4 | 1)) & 7) + 0.5) / 8.0, 0).y));
        break;
      }
      }
      [branch] if ((e19 + d) >= texels.Load(int3(e8 & 7, e6 & 7, 0)).w) { e2 += uint(min(int((int(e13) >= int(e5) ? v : e13)), int(e9))); break; }
      break;
    }
    case 5: {
      [branch] if (uint(int(e1) >> (64u & 31)) >= (firstbitlow(e15))) { { precise uint t = asuint(clamp(asfloat(e1), -1e30, 1e30)); e14 += t; } break; }
      break;
    }
    case 1: {
      [branch] if (((v >> (i0 & 31)) & 3) != (i0 & 3)) {
        e0 += (~e4);
      } else {
        b = e1;
      }
      break;
    }
    case 2: {
      [branch] if ((id & 7) < 3) { b ^= (uint(max(int(e14), int(e12))) >> (uniforms[e8 & 3].w & 31)); break; }
      [branch] if (uint(int(v) >> (335108369u & 31)) >= e13) { e10 ^= ((uniforms[0].z | e8) << (e7 & 31)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (((u + c) & 3) != (uint(int(u) >> (1746653886u & 31)) & 3)) { v = v; break; }
    { uint old; InterlockedAnd(slots[id], max(b, e0), old); c ^= old; }
    { precise uint t = uint(min(asfloat(id), image.SampleLevel(nearest, (float2(v & 7, c & 7) + 0.5) / 8.0, 0).w)); e19 ^= t; }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((e7 & uniforms[0].z) & 3) != (array[d & 3] & 3)) { break; }
  } }
  array[(e14 >> (uniforms[1].z & 31)) & 3] = (uniforms[e13 & 3].w | (reversebits(e6)));
  array[texels.Load(int3(e13 & 7, e3 & 7, 0)).z & 3] = texels.Load(int3((e16 - 1525731477u) & 7, e14 & 7, 0)).w;
  [forcecase] switch (uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).z)) & 7) {
  default:
  case 4:
  case 3: {
    array[max(e18, 3266393508u) & 3] = (int(max(e17, 3028345742u)) < int((uniforms[0].z & uniforms[2].z)) ? uint(min(int(e1), int(e7))) : (e19 / (e17 | 1)));
    break;
  }
  }
  e15 += ((e10 + v) + (e13 >> (e9 & 31)));
  e12 += v;
  v = max(v, uniforms[v & 3].w);
  v = (((u >> (uniforms[1].z & 31)) & 3) != ((((v ^ uniforms[2].z) & 1) == 0 ? uniforms[3].z : u) & 3) ? uniforms[u & 3].w : uniforms[0].z);
  [branch] if (int((v + u)) >= int(u)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int((firstbithigh(uniforms[3].z))) < int(e6)) {
        u ^= ((uint(abs(int(v)))) * (v - uniforms[2].z));
        v = max(u, (i0 / (1466740905u | 1)));
        { uint old; InterlockedOr(slots[id], (e7 - 0u), old); a ^= old; }
        { precise uint t = uint(min(int((~e3)), int(array[e8 & 3]))); e1 ^= t; }
      } else {
        { uint t = e12; e12 = b; b = t; }
        [branch] if (int((i0 << (uniforms[2].z & 31))) >= int((firstbitlow(uniforms[2].z)))) { array[e2 & 3] = array[(e0 ^ e19) & 3]; break; }
        { uint old; InterlockedMax(slots[id], uniforms[e10 & 3].w, old); b ^= old; }
        e1 = uniforms[(firstbitlow(e19)) & 3].w;
      }
      [branch] if ((firstbithigh(e0)) < (e12 ^ e14)) { break; }
      [branch] if ((((e3 / (1395236977u | 1)) ^ (e7 >> (2147483647u & 31))) & 1) == 0) {
        [branch] if (int((e14 & 3290168793u)) >= int((reversebits(b)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e4 ^= ((e15 - i0) < array[e18 & 3] ? e5 : (e8 << (e1 & 31)));
      } else {
        e6 += e6;
        [branch] if (int((firstbithigh(e15))) >= int((d / (4294967295u | 1)))) { b = (firstbitlow(array[d & 3])); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { precise uint t = ((e9 % (e16 | 2)) + max(a, e13)); e9 = t; }
    } }
    [branch] if (max(v, 31u) >= (u >= uniforms[2].z ? v : v)) {
      array[(e2 & 7u) & 3] = ((~e2) - (e19 % (u | 2)));
      { precise uint t = ((uniforms[1].z % (e15 | 2)) / ((reversebits(e10)) | 1)); e8 += t; }
    } else {
      e11 = (countbits((a << (d & 31))));
    }
  } else {
    e8 = (reversebits(texels.Load(int3(e17 & 7, e6 & 7, 0)).w));
    e7 = e18;
    { uint old; InterlockedXor(slots[id], uint(max(int(u), int(e9))), old); c ^= old; }
  }
  [branch] if (((uint(int(e2) >> (e19 & 31)) ^ uint(max(int(e6), int(e13)))) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
