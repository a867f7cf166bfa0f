cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = c; c = a; a = t; }
  [forcecase] switch ((id & 3801559386u) & 7) {
  case 2: {
    [branch] if ((v ^ 16777215u) < (int(v) < int(uniforms[1].z) ? uniforms[0].z : v)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = (a + (uniforms[3].z * 1125850488u));
        d ^= (uint(max(int(c), int(c))) / (2859803416u | 1));
        [branch] if ((uint(abs(int(a)))) >= a) { a += ((id + id) * 809053857u); break; }
      } }
    }
    break;
  }
  case 5: {
    array[array[c & 3] & 3] = ((firstbitlow(a)) | (uniforms[1].z * 64u));
    break;
  }
  case 0:
  case 4: {
    [branch] if ((id + 1992109455u) >= uint(int(b) >> (2u & 31))) { discard; }
    break;
  }
  default: {
    d ^= ((id & 7) < 2 ? (v % (2147483647u | 2)) : b);
    a = a;
    break;
  }
  }
  b ^= ((b / (2899679005u | 1)) | array[d & 3]);
  [forcecase] switch (array[c & 3] & 7) {
  case 0: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a ^= (((a ^ ((id & 7) < 2 ? d : d)) & 1) == 0 ? (a / (c | 1)) : (d - 255u));
      [branch] if ((uint(max(int(id), int(65u))) & 3) != ((b / (u | 1)) & 3)) {
        b = (~uint(int(id) >> (c & 31)));
        c ^= (~(a + 2198676727u));
        [branch] if ((countbits(u)) >= id) { continue; }
        d = uint(int((a - i0)) >> (1u & 31));
      } else {
        [branch] if (c < (i0 & d)) { discard; }
        v ^= (uniforms[uniforms[0].z & 3].w & (uniforms[0].z * u));
      }
      [forcecase] switch ((uniforms[1].z | 1680967663u) & 7) {
      case 7: {
        [branch] if ((max(u, v) & 3) != (min(i0, v) & 3)) { v += ((v / (v | 1)) >> (372387963u & 31)); break; }
        array[(firstbitlow(id)) & 3] = ((u - a) & (d * d));
        break;
      }
      case 1:
      case 6: {
        { uint t = a; a = c; c = t; }
        break;
      }
      case 2:
      default: {
        b = b;
        { uint t = b; b = c; c = t; }
        break;
      }
      case 0: {
        d += (a & id);
        break;
      }
      }
    } }
    u = (firstbitlow(u));
    break;
  }
  case 2:
  default:
  case 3: {
    [branch] if ((uniforms[3].z - a) < (firstbitlow(d))) {
      u ^= (int((uniforms[0].z & u)) < int((uint(abs(int(u))))) ? uint(int(u) >> (3345719627u & 31)) : uniforms[u & 3].w);
      [branch] if (((id ^ uint(int(b) >> (b & 31))) & 1) == 0) { d += max(uniforms[id & 3].w, ((id & 3) != (d & 3) ? a : a)); discard; }
      [forcecase] switch (id & 7) {
      case 5: {
        v = uniforms[0].z;
        b += ((id - 2u) | 3319033775u);
        break;
      }
      case 3: {
        d ^= (-d);
        break;
      }
      default: {
        a += min((reversebits(v)), (b >> (u & 31)));
        [branch] if ((((countbits(d)) ^ b) & 1) == 0) { v ^= (max(u, uniforms[2].z) & 2457092092u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    u = (uint(max(int(v), int(uniforms[2].z))) & 1273416684u);
    break;
  }
  case 6: {
    array[array[c & 3] & 3] = ((a | id) << (1335455842u & 31));
    break;
  }
  case 5: {
    [branch] if (((uint(min(int(d), int(622976178u))) ^ (b / (32u | 1))) & 1) == 0) {
      array[uint(max(int(c), int(c))) & 3] = ((id & 7) < 4 ? array[a & 3] : (-b));
    } else {
      [branch] if (int(c) < int((uniforms[0].z / (b | 1)))) {
        b = (firstbithigh((c * 3u)));
        u ^= (uint(min(int(u), int(u))) < (uniforms[1].z >> (u & 31)) ? (uniforms[2].z % (uniforms[3].z | 2)) : (uniforms[1].z & v));
        [branch] if (((uint(abs(int(v)))) & 3) != ((uint(abs(int(v)))) & 3)) { array[(d << (u & 31)) & 3] = (uint(int(uniforms[3].z) >> (807519344u & 31)) % ((d >> (c & 31)) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[b & 3] = uint(max(int(min(id, a)), int((u ^ a))));
      }
      b ^= ((id % (a | 2)) & uint(int(b) >> (b & 31)));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b ^= (-(id % (d | 2)));
        v += max((uniforms[0].z >> (65u & 31)), uint(min(int(i0), int(1003866142u))));
        d += min((c | i0), 1688926794u);
      } }
    }
    array[b & 3] = uint(max(int(a), int(2553430075u)));
    break;
  }
  }
  v += v;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((uint(int(id) >> (577260605u & 31)) ^ (u / (c | 1))) & 1) == 0) { break; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int(min(i1, 123830966u)) >= int((uniforms[1].z * i0))) {
        a ^= (c + 2u);
        b += (id + 3305760424u);
        [branch] if (int((int(b) >= int(b) ? c : d)) < int((b << (1u & 31)))) { { uint t = c; c = d; d = t; } continue; }
        u ^= u;
      } else {
        v ^= ((u < uniforms[1].z ? uniforms[1].z : v) >= (i1 * 641u) ? (countbits(v)) : (u * 16777215u));
        v ^= uint(int(uint(max(int(uniforms[2].z), int(1u)))) >> ((~uniforms[0].z) & 31));
      }
      [branch] if ((uint(min(int(v), int(2390610918u))) & 3) != (uint(min(int(uniforms[0].z), int(v))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v += i1;
      [branch] if ((int(uniforms[1].z) < int(uniforms[3].z) ? v : u) >= uniforms[u & 3].w) { continue; }
    } }
    [branch] if (((v * 698206276u) & 3) != (v & 3)) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d = uint(max(int((-c)), int(uint(max(int(b), int(b))))));
        a = ((d - 937122064u) ^ 966164526u);
      } }
      [branch] if ((-v) < (u >> (228080926u & 31))) { break; }
      [branch] if (int(((id & 7) < 6 ? id : b)) >= int((uint(abs(int(b)))))) {
        [branch] if ((id & 7) < 3) { break; }
        { uint t = c; c = d; d = t; }
        array[(b * a) & 3] = (countbits((c >> (3157519392u & 31))));
        b ^= (a >> ((d % (v | 2)) & 31));
      }
      [branch] if (i0 >= (id >> (3u & 31))) { c ^= uint(max(int((a - id)), int((uint(abs(int(v))))))); break; }
    }
    [branch] if ((((i0 - v) ^ (v * i0)) & 1) == 0) { c = id; discard; }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(uint(max(int(a), int(2983937515u)))) < int((b >= c ? id : a))) { continue; }
    v = ((i0 >> (u & 31)) - max(uniforms[0].z, 2694828135u));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
