cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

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
  c += (max(e13, 502974419u) % ((e9 % (v | 2)) | 2));
  [forcecase] switch ((~uniforms[3].z) & 7) {
  case 4:
  case 2: {
    [forcecase] switch (min(e2, e2) & 7) {
    case 6:
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = e6; e6 = e16; e16 = t; }
        { uint t = a; a = e9; e9 = t; }
      } }
      break;
    }
    default: {
      array[(e11 + e8) & 3] = ((~e1) * e14);
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int((e9 >> (1871820827u & 31))) >= int((e9 * e19))) { { precise uint t = ((e10 & v) < uint(int(e8) >> (2u & 31)) ? (uniforms[0].z - e13) : (e12 / (v | 1))); e0 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e13 += c;
        array[array[e16 & 3] & 3] = ((e13 / (v | 1)) / (min(e8, e15) | 1));
        [branch] if ((id & 7) < 4) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      break;
    }
    case 2: {
      { precise uint t = ((e7 ^ v) % (e5 | 2)); a += t; }
      e8 ^= (uint(max(int(d), int(e3))) & uint(max(int(e12), int(1u))));
      break;
    }
    }
    break;
  }
  default:
  case 5: {
    [branch] if ((((u & u) ^ uint(min(int(u), int(uniforms[0].z)))) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((((uniforms[2].z >> (u & 31)) ^ u) & 1) == 0) { e7 += (uint(int(e6) >> (2282830110u & 31)) ^ 916808607u); continue; }
        e5 ^= e6;
        [branch] if ((((firstbitlow(uniforms[2].z)) ^ uint(int(image.SampleLevel(nearest, (float2(e3 & 7, e14 & 7) + 0.5) / 8.0, 0).w))) & 1) == 0) { break; }
        { precise uint t = ((e10 << (d & 31)) * 2609869798u); d = t; }
      } }
    } else {
      [branch] if (((uniforms[v & 3].w ^ (uniforms[2].z * 1444786918u)) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    e2 ^= (uint(int(e14) >> (e11 & 31)) >> ((c | e10) & 31));
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (int((e18 + uniforms[0].z)) < int((e15 ^ 3404361659u))) {
        e7 += (countbits((a + i1)));
        d += (countbits(uint(int(e7) >> (4164689412u & 31))));
        array[(e14 ^ id) & 3] = c;
        e16 += (~(i1 * e12));
      } else {
        [branch] if (((i0 ^ (((i1 ^ i1) & 1) == 0 ? i0 : uniforms[0].z)) & 1) == 0) { continue; }
        e15 += (~e10);
      }
      [forcecase] switch ((e5 | e14) & 7) {
      default: {
        [branch] if ((b >= e18 ? d : e15) < (uniforms[3].z >> (c & 31))) { e5 ^= ((e11 + 1u) * max(id, e13)); break; }
        break;
      }
      case 0: {
        { precise uint t = array[uint(max(int(e12), int(u))) & 3]; e7 = t; }
        break;
      }
      case 7: {
        { precise uint t = (reversebits(array[e7 & 3])); d += t; }
        { precise uint t = array[(e13 - e1) & 3]; a = t; }
        break;
      }
      case 5: {
        e11 = e19;
        { precise uint t = e16; a ^= t; }
        break;
      }
      }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        { precise uint t = (uint(max(int(e15), int(e18))) | 65u); e0 = t; }
        { precise uint t = ((e4 / (e5 | 1)) * ((id & 7) < 6 ? b : c)); e3 = t; }
        e5 ^= uint(min(int(uint(int(i2) >> (3663711168u & 31))), int((v - e8))));
        e0 += max(uint(max(int(a), int(1151382472u))), (uint(abs(int(e0)))));
      } }
    } }
    [branch] if ((u & 3) != ((u + uniforms[1].z) & 3)) {
      [branch] if ((uniforms[1].z * 307437040u) < uniforms[i0 & 3].w) {
        e10 += e18;
        [branch] if ((uniforms[i0 & 3].w & 3) != (uint(min(int(i0), int(1941168096u))) & 3)) { break; }
      } else {
        e0 += (((id & 7) < 6 ? i0 : e18) | (e5 * 4294967295u));
        { uint t = e17; e17 = e10; e10 = t; }
        [branch] if (u >= v) { e18 += ((uniforms[2].z >> (uniforms[3].z & 31)) * e1); continue; }
      }
    } else {
      e19 = ((e17 | e15) & 59326759u);
      [branch] if (v < (i0 - u)) {
        e12 ^= ((e9 << (1920490506u & 31)) & d);
        e14 = ((e13 | 3609338538u) + uint(int(e13) >> (3682795021u & 31)));
        { precise uint t = (-b); e15 ^= t; }
        v += (min(uniforms[1].z, v) << ((i0 | v) & 31));
      } else {
        [branch] if (((uint(int(e19) >> (e15 & 31)) ^ uint(min(int(e6), int(2250911769u)))) & 1) == 0) { array[array[e18 & 3] & 3] = ((e9 | a) * 0u); break; }
        [branch] if (((max(e16, e0) ^ max(e9, 1260968068u)) & 1) == 0) { continue; }
        { precise uint t = id; e12 ^= t; }
        { uint t = e7; e7 = a; a = t; }
      }
      [branch] if ((((e5 * e8) ^ array[e1 & 3]) & 1) == 0) { array[id & 3] = (e16 + 3u); continue; }
    }
    e2 += texels.Load(int3(uint(max(int(e17), int(c))) & 7, min(e13, e5) & 7, 0)).y;
    [branch] if ((reversebits(u)) < i0) {
      [branch] if (int(i0) < int(u)) { continue; }
      [branch] if (int((i0 / (2613979347u | 1))) >= int(min(i0, v))) { u += uint(int(uniforms[u & 3].w) >> ((v + u) & 31)); break; }
      [branch] if (uint(int(v) >> (v & 31)) < (i0 << (u & 31))) {
        [branch] if (int(max(e5, 4294967295u)) < int(d)) { e18 += (e15 >= (e7 << (e10 & 31)) ? uint(min(int(e0), int(16u))) : uint(int(image.SampleLevel(nearest, (float2(id & 7, e8 & 7) + 0.5) / 8.0, 0).z))); continue; }
        b = uint(min(int((e18 * 7u)), int((e8 / (e11 | 1)))));
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (int((e5 * e3)) < int((d & e15))) { break; }
        { precise uint t = (firstbithigh((e13 % (e15 | 2)))); e18 ^= t; }
      } }
    } else {
      [forcecase] switch ((u + id) & 7) {
      case 1: {
        [branch] if ((((v * 1439889391u) ^ (u ^ 78754746u)) & 1) == 0) { discard; }
        [branch] if ((min(uniforms[2].z, 4294967295u) & 3) != ((e6 - e17) & 3)) { { precise uint t = e12; e13 += t; } break; }
        break;
      }
      case 4: {
        e6 ^= ((id & 7) < 5 ? array[id & 3] : array[e10 & 3]);
        [branch] if (((a ^ (reversebits(e12))) & 1) == 0) { e1 = e4; break; }
        break;
      }
      case 0: {
        { precise uint t = e3; e5 += t; }
        break;
      }
      case 3: {
        b ^= uint(min(int((reversebits(e8))), int((e11 ^ e12))));
        v += ((uniforms[2].z * 2137929218u) * uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).w)));
        break;
      }
      case 6:
      default: {
        u ^= uniforms[(u << (255u & 31)) & 3].w;
        e5 += i0;
        break;
      }
      }
      [branch] if ((id & 7) < 1) { e3 += uniforms[1].z; continue; }
      [branch] if (e17 >= max(e18, c)) { a = max(array[e18 & 3], (uniforms[0].z * 2146683675u)); discard; }
    }
  } }
  e6 += (firstbitlow(array[e0 & 3]));
  e7 ^= e15;
  { uint t = c; c = e1; e1 = t; }
  e6 ^= (uint(abs(int((b << (988933943u & 31))))));
  e7 += e7;
  v ^= (texels.Load(int3(u & 7, v & 7, 0)).w + 7u);
  { precise uint t = ((b >> (e9 & 31)) | uint(int(e17) >> (641u & 31))); e7 ^= t; }
  { precise uint t = max(uniforms[2].z, 2147483648u); e15 = t; }
  e18 = (uint(int(e8) >> (e0 & 31)) % (((e13 & 3) != (e19 & 3) ? e5 : e16) | 2));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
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
  v ^= uint(int((firstbithigh(u))) >> ((u >= u ? v : v) & 31));
  v = u;
  [forcecase] switch (e9 & 7) {
  case 4:
  case 0: {
    array[texels.Load(int3(e6 & 7, u & 7, 0)).z & 3] = ((int(e2) >= int(d) ? uniforms[2].z : a) / ((e6 * 3069264415u) | 1));
    [branch] if (int(e3) < int((e13 & e6))) {
      [forcecase] switch (max(uniforms[2].z, 443277448u) & 7) {
      case 1: {
        e11 = (uint(abs(int(max(e5, e17)))));
        break;
      }
      case 3: {
        { precise uint t = (int((-c)) < int(c) ? (int(e12) < int(u) ? v : uniforms[0].z) : uint(int(e18) >> (855179926u & 31))); b ^= t; }
        e15 = (id >> ((u % (3425200922u | 2)) & 31));
        break;
      }
      default: {
        e0 ^= max((e13 >= e4 ? e16 : e17), (firstbitlow(e11)));
        d ^= (e6 >> (2830857461u & 31));
        break;
      }
      case 5:
      case 7: {
        e10 ^= a;
        v ^= (uint(max(int(u), int(v))) - (v << (uniforms[2].z & 31)));
        break;
      }
      case 4: {
        { precise uint t = uint(int((floor(float(int(e3)))))); e3 += t; }
        e9 += e12;
        break;
      }
      }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch ((int(e8) < int(e9) ? id : e1) & 7) {
    case 6:
    case 7:
    case 5: {
      [branch] if ((((b & 1810030790u) ^ (e3 * 3027646960u)) & 1) == 0) { break; }
      break;
    }
    }
    [branch] if ((e4 & 3) != ((v >= v ? e6 : e18) & 3)) {
      e7 ^= array[v & 3];
      [forcecase] switch ((a - e10) & 7) {
      case 0: {
        v = (firstbitlow(i0));
        e15 ^= ((uint(int(image.SampleLevel(nearest, (float2(b & 7, a & 7) + 0.5) / 8.0, 0).z)) & 3) != (e10 & 3) ? u : max(e4, e3));
        break;
      }
      case 1: {
        { precise uint t = max(uint(min(int(e2), int(e10))), 280243166u); e16 ^= t; }
        b ^= array[u & 3];
        break;
      }
      case 3: {
        array[((id & 7) < 2 ? e9 : a) & 3] = ((id & 7) < 5 ? e4 : (e5 ^ i0));
        [branch] if (int(v) < int(uniforms[3].z)) { e9 += ((~e0) - 2147483647u); break; }
        break;
      }
      default: {
        array[e13 & 3] = max(e18, b);
        break;
      }
      case 4:
      case 6: {
        c ^= e1;
        break;
      }
      }
    }
    [branch] if (int(uniforms[v & 3].w) < int((firstbitlow(u)))) { { uint t = e10; e10 = e4; e4 = t; } continue; }
  } }
  [branch] if (v >= (reversebits(u))) { array[(d & e2) & 3] = (countbits(a)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  e18 = ((u ^ e13) ^ 768797164u);
  e7 = e10;
  [branch] if ((id & 7) < 6) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch ((u << (1297736627u & 31)) & 7) {
  case 5: {
    [branch] if (int((id & 31u)) >= int(e6)) {
      { precise uint t = ((uniforms[1].z & 1885629415u) << ((e0 - 2891059463u) & 31)); e7 += t; }
      [branch] if ((e14 >> (e17 & 31)) < (e15 * v)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      e8 ^= e2;
      [branch] if (u < (~uniforms[2].z)) {
        a += ((uniforms[1].z & 3) != (e5 & 3) ? e14 : (-e14));
        e11 = min((e11 ^ e12), 7u);
      } else {
        { uint t = e10; e10 = c; c = t; }
      }
    }
    break;
  }
  case 7: {
    [branch] if ((u & 3) != (min(u, 1147279387u) & 3)) {
      e13 ^= e16;
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((uint(int(image.SampleLevel(nearest, (float2(e8 & 7, e1 & 7) + 0.5) / 8.0, 0).w)) & 3) != ((e14 % (e15 | 2)) & 3)) { continue; }
        [branch] if ((uniforms[1].z & 3) != ((~i0) & 3)) { { precise uint t = uint(max(int(c), int((e11 << (2724666210u & 31))))); c = t; } break; }
        u = max(uniforms[i0 & 3].w, 685679593u);
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v = ((v / (3754942647u | 1)) >> ((v >> (v & 31)) & 31));
        e5 ^= ((d + c) << (1610850224u & 31));
        [branch] if (int(v) < int((i0 + uniforms[0].z))) { array[e7 & 3] = (uint(min(int(v), int(e17))) | uint(int(e5) >> (id & 31))); break; }
      } }
    }
    break;
  }
  case 4: {
    [branch] if ((e7 & u) >= texels.Load(int3(a & 7, e8 & 7, 0)).w) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((((id * 1u) ^ (id / (e7 | 1))) & 1) == 0) { continue; }
        array[(e6 << (e2 & 31)) & 3] = uniforms[1].z;
      } }
      e18 ^= e11;
      array[(e3 >> (e5 & 31)) & 3] = uint(int((d * e6)) >> (1u & 31));
      array[uint(max(int(e2), int(e8))) & 3] = ((e8 * e11) & 64u);
    } else {
      { precise uint t = a; e11 ^= t; }
    }
    break;
  }
  }
  { precise uint t = (uint(min(int(a), int(e8))) - uint(min(int(e12), int(32u)))); e15 = t; }
  e15 += texels.Load(int3(uint(int(image.SampleLevel(nearest, (float2(c & 7, e6 & 7) + 0.5) / 8.0, 0).y)) & 7, max(e7, v) & 7, 0)).z;
  e2 += uniforms[2].z;
  e12 = ((e8 >= u ? c : a) >= (e9 / (1424420931u | 1)) ? min(e15, e17) : texels.Load(int3(v & 7, e2 & 7, 0)).z);
  e4 += (((firstbitlow(e18)) & 3) != (uint(int(v) >> (e19 & 31)) & 3) ? (v << (3678533335u & 31)) : (reversebits(e15)));
  e16 = texels.Load(int3((e16 * e11) & 7, uint(int(v) >> (e10 & 31)) & 7, 0)).w;
  c += e9;
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
