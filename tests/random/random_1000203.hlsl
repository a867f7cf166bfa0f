cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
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
  [forcecase] switch ((c & uniforms[3].z) & 7) {
  case 7: {
    [branch] if (int(v) >= int(min(u, 820708346u))) {
      [forcecase] switch (uniforms[v & 3].w & 7) {
      case 7: {
        u += max((((uniforms[1].z ^ uniforms[2].z) & 1) == 0 ? u : u), source[v % 42].x);
        break;
      }
      case 2: {
        u ^= uniforms[(u ^ u) & 3].w;
        array[e8 & 3] = array[(~e17) & 3];
        break;
      }
      }
    }
    e13 += uint(int(b) >> (uniforms[u & 3].w & 31));
    break;
  }
  case 0: {
    u = uint(min(int(u), int((u | u))));
    [forcecase] switch ((uniforms[1].z >= u ? v : v) & 7) {
    case 6: {
      [branch] if (int(min(e11, u)) >= int((e13 << (3879283824u & 31)))) {
        [branch] if (int((u << (u & 31))) >= int(texels.Load(int3(u & 7, uniforms[3].z & 7, 0)).w)) { e10 += e3; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((-e16) >= v) { e3 ^= (array[a & 3] >> ((reversebits(u)) & 31)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = a; a = e17; e17 = t; }
        e3 += array[e16 & 3];
      } else {
        a ^= (reversebits((e14 & v)));
        array[uint(int(image.SampleLevel(nearest, (float2(e6 & 7, e1 & 7) + 0.5) / 8.0, 0).z)) & 3] = min(u, (countbits(e12)));
        u = uint(min(int((u / (2539862320u | 1))), int(1334432406u)));
      }
      v = uniforms[1].z;
      break;
    }
    default: {
      [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(e17 & 7, e12 & 7) + 0.5) / 8.0, 0).x))) < int((reversebits(e3)))) {
        [branch] if (min(e13, e0) < e8) { discard; }
        [branch] if (((uint(abs(int(v)))) & 3) != ((v ^ uniforms[3].z) & 3)) { v += uint(max(int(source[uniforms[1].z % 42].z), int(u))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e14 = texels.Load(int3(e9 & 7, (~e4) & 7, 0)).x;
      } else {
        e12 = e9;
        v ^= (uint(max(int(u), int(978100319u))) + typed[uniforms[0].z & 63]);
        v ^= texels.Load(int3((int(uniforms[1].z) >= int(uniforms[1].z) ? u : uniforms[1].z) & 7, (u ^ v) & 7, 0)).z;
      }
      { uint old; InterlockedCompareExchange(slots[id], uint(max(int(e14), int(3228687609u))), uint(int(e14) >> (e14 & 31)), old); d ^= old; }
      break;
    }
    case 7: {
      v += min((uniforms[0].z % (uniforms[1].z | 2)), (u | uniforms[0].z));
      break;
    }
    case 0: {
      u = uniforms[(u >> (uniforms[3].z & 31)) & 3].w;
      [branch] if (int((d >> (e14 & 31))) >= int((v - 227449856u))) { e12 ^= (array[c & 3] * (d - 4294967295u)); discard; }
      break;
    }
    }
    break;
  }
  case 4: {
    e11 += ((e9 - e8) + (int(c) >= int(e16) ? e11 : a));
    break;
  }
  case 2:
  case 1:
  default: {
    e4 = uint(max(int((int(e1) < int(e5) ? id : e10)), int(((id & 7) < 5 ? e9 : e6))));
    break;
  }
  }
  [branch] if ((id & 7) < 5) {
    [forcecase] switch (source[uniforms[2].z % 42].x & 7) {
    default: {
      [forcecase] switch ((int(uniforms[3].z) >= int(e9) ? c : b) & 7) {
      case 0: {
        e13 ^= e9;
        u = ((v * 31u) + (uniforms[1].z - v));
        break;
      }
      case 7:
      default: {
        { uint old; InterlockedOr(slots[id], array[e18 & 3], old); d ^= old; }
        v ^= (~(uniforms[1].z / (3051046664u | 1)));
        break;
      }
      case 3: {
        e2 ^= array[uniforms[b & 3].w & 3];
        e18 += ((e0 / (e1 | 1)) >> (max(e14, 1800768068u) & 31));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        u ^= ((uniforms[2].z < uniforms[2].z ? i0 : uniforms[0].z) - 739943314u);
        [branch] if (((id & 7) < 1 ? e11 : e13) >= ((d & 3) != (i0 & 3) ? e9 : e17)) { e4 = uint(int((((v ^ e10) & 1) == 0 ? e5 : e14)) >> (uint(max(int(e15), int(b))) & 31)); break; }
      } }
      break;
    }
    case 6: {
      array[texels.Load(int3(e14 & 7, e5 & 7, 0)).w & 3] = e13;
      break;
    }
    case 0: {
      e6 += array[(e19 & 1980122223u) & 3];
      break;
    }
    }
    { uint t = e0; e0 = e15; e15 = t; }
    e12 ^= ((c | 2264290677u) | uniforms[v & 3].w);
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((firstbitlow(e9))) < int((e18 << (id & 31)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((u * 65535u) & 7) {
    default:
    case 4: {
      [forcecase] switch (array[b & 3] & 7) {
      case 0:
      case 6: {
        [branch] if (((max(u, u) ^ uniforms[u & 3].w) & 1) == 0) { break; }
        break;
      }
      default: {
        u ^= uniforms[2].z;
        b = v;
        break;
      }
      case 4:
      case 1: {
        v ^= uint(int(image.SampleLevel(nearest, (float2(typed[i0 & 63] & 7, (int(u) >= int(i0) ? u : u) & 7) + 0.5) / 8.0, 0).x));
        break;
      }
      case 2: {
        e19 ^= max((((e5 ^ e7) & 1) == 0 ? e17 : b), e9);
        break;
      }
      }
      break;
    }
    case 6:
    case 2: {
      [branch] if (int((v | 255u)) >= int((e18 % (e2 | 2)))) {
        u += ((v << (u & 31)) % (uniforms[i0 & 3].w | 2));
        [branch] if ((id & 7) < 2) { u ^= texels.Load(int3((uniforms[3].z >= uniforms[3].z ? u : i0) & 7, uniforms[0].z & 7, 0)).z; break; }
        e16 ^= ((e7 + e7) ^ uint(int(uniforms[1].z) >> (e12 & 31)));
      } else {
        { uint t = e11; e11 = e4; e4 = t; }
        [branch] if ((u << (3462258714u & 31)) < (v % (255u | 2))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    }
  } }
  e6 += array[(v ^ e7) & 3];
  [branch] if ((e19 - d) >= e16) {
    v += (uniforms[v & 3].w & 60803219u);
    [branch] if (((u ^ uint(max(int(u), int(v)))) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        e16 ^= ((countbits(d)) + (i0 * 3488915255u));
        array[uint(max(int(e11), int(e1))) & 3] = ((e6 << (i0 & 31)) % ((d + d) | 2));
        array[array[e3 & 3] & 3] = (e5 / (65535u | 1));
      } }
      [branch] if (int((int(u) >= int(u) ? u : v)) < int((u << (65u & 31)))) { e5 = (max(u, 161452113u) >> (texels.Load(int3(e18 & 7, e14 & 7, 0)).x & 31)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      u += (typed[i0 & 63] + 4294967280u);
      v += (u >= (u & 2301380176u) ? uniforms[v & 3].w : (firstbitlow(v)));
    } }
  } else {
    [branch] if ((u >> (u & 31)) < (((uniforms[3].z ^ v) & 1) == 0 ? u : u)) {
      v += ((u ^ u) >= v ? (countbits(v)) : texels.Load(int3(uniforms[0].z & 7, uniforms[0].z & 7, 0)).z);
      e6 ^= ((b << (2742134583u & 31)) - (c * 641u));
      e15 = ((e5 % (e11 | 2)) >> ((uniforms[0].z & e8) & 31));
      e6 += array[uint(max(int(v), int(e5))) & 3];
    }
    v = v;
  }
  [branch] if ((e6 & 3) != ((reversebits(e3)) & 3)) {
    v += ((u / (u | 1)) | uniforms[v & 3].w);
  }
  [branch] if (int(v) >= int((v % (e7 | 2)))) {
    { uint t = e16; e16 = e17; e17 = t; }
  }
  e17 += uint(max(int((firstbithigh(id))), int((int(e17) >= int(e2) ? e0 : e18))));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        [branch] if (int((i2 | i2)) < int(i0)) { discard; }
        [branch] if (int(uint(int(uniforms[3].z) >> (1832176254u & 31))) < int((v & i2))) { u = v; break; }
      } }
    } }
  } }
  e4 ^= uint(min(int(uint(int(e11) >> (e3 & 31))), int(e8)));
  [branch] if (int(v) < int(uniforms[2].z)) { discard; }
  [forcecase] switch (e9 & 7) {
  case 2: {
    [branch] if ((id & 7) < 6) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      e1 = (i0 + ((id & 7) < 1 ? e10 : i0));
    } }
    break;
  }
  case 1: {
    [branch] if (min(e5, uniforms[3].z) < uint(min(int(e4), int(uniforms[1].z)))) { discard; }
    e12 = uint(max(int((e2 & e18)), int(d)));
    break;
  }
  default:
  case 0: {
    e15 ^= array[(e10 << (e2 & 31)) & 3];
    break;
  }
  case 5: {
    [forcecase] switch (e7 & 7) {
    case 7:
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        v ^= (uniforms[uniforms[0].z & 3].w % (min(u, uniforms[2].z) | 2));
        e4 ^= (uint(abs(int(v))));
        e8 = array[(e18 | e19) & 3];
        e19 = typed[uniforms[e16 & 3].w & 63];
      } }
      [forcecase] switch ((e1 * u) & 7) {
      case 1:
      default: {
        u += u;
        array[(e2 % (e13 | 2)) & 3] = (~(e4 | 1u));
        break;
      }
      case 5:
      case 6: {
        e19 = ((d / (255u | 1)) << (array[v & 3] & 31));
        { uint t = a; a = e1; e1 = t; }
        break;
      }
      }
      break;
    }
    case 1: {
      e17 ^= uint(max(int(typed[uniforms[3].z & 63]), int((e16 ^ b))));
      e4 = (typed[e13 & 63] / (16u | 1));
      break;
    }
    case 2: {
      e3 ^= max(e9, 16777215u);
      break;
    }
    case 0: {
      [branch] if (((uint(max(int(e14), int(64u))) ^ min(e13, e13)) & 1) == 0) { e2 ^= (uint(int(d) >> (1212231250u & 31)) % (3u | 2)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    break;
  }
  case 4: {
    [forcecase] switch ((reversebits(e17)) & 7) {
    case 3: {
      d ^= (e7 ^ uint(max(int(e10), int(2147483648u))));
      { uint t = e19; e19 = e14; e14 = t; }
      break;
    }
    case 4: {
      e13 = array[e0 & 3];
      [forcecase] switch ((v & 663075216u) & 7) {
      default: {
        array[(e18 % (uniforms[3].z | 2)) & 3] = ((e2 + e14) | array[e15 & 3]);
        e15 = (uint(min(int(uniforms[0].z), int(e6))) >> ((firstbitlow(e14)) & 31));
        break;
      }
      case 5: {
        u ^= (((uniforms[0].z & uniforms[2].z) & 3) != (uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).x)) & 3) ? uniforms[u & 3].w : (int(v) < int(u) ? v : u));
        break;
      }
      case 3: {
        { uint old; InterlockedXor(slots[id], (e1 >= v ? e1 : e1), old); a ^= old; }
        v += (int((uniforms[1].z << (u & 31))) < int((u - v)) ? source[uniforms[3].z % 42].z : uniforms[0].z);
        break;
      }
      }
      break;
    }
    default: {
      { uint old; InterlockedMin(slots[id], array[e11 & 3], old); d ^= old; }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        v ^= typed[(int(uniforms[2].z) >= int(uniforms[2].z) ? u : v) & 63];
        [branch] if (int(v) >= int(texels.Load(int3(uniforms[3].z & 7, i0 & 7, 0)).w)) { e15 ^= (e8 | 3868960328u); break; }
        [branch] if (int(e13) >= int(id)) { v += (max(i0, uniforms[1].z) % (3u | 2)); break; }
      } }
      break;
    }
    case 7: {
      [branch] if (uint(min(int(a), int(id))) < uint(int(image.SampleLevel(nearest, (float2(u & 7, v & 7) + 0.5) / 8.0, 0).z))) {
        { uint t = e10; e10 = e12; e12 = t; }
        e18 = uint(max(int(min(v, e8)), int((e1 / (1267908868u | 1)))));
        { uint t = e1; e1 = e3; e3 = t; }
      }
      u ^= source[(u - u) % 42].w;
      break;
    }
    case 5:
    case 1: {
      [branch] if ((array[c & 3] & 3) != (uint(int(e13) >> (e15 & 31)) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    v ^= ((v * 1u) / ((u * uniforms[3].z) | 1));
    break;
  }
  }
  array[array[d & 3] & 3] = v;
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
