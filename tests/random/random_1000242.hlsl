cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += c;
  [forcecase] switch ((uniforms[0].z & 32u) & 7) {
  case 0: {
    u += ((uniforms[1].z % (uniforms[0].z | 2)) * (v ^ v));
    [branch] if (int(uint(min(int(uniforms[1].z), int(u)))) < int((u >> (uniforms[2].z & 31)))) {
      d ^= array[d & 3];
      b = max((firstbithigh(c)), 3841782040u);
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b ^= ((c & 64u) ^ 2325537648u);
      } }
    } else {
      u = (reversebits((v % (v | 2))));
      [branch] if (int(uniforms[3].z) >= int((reversebits(u)))) { { precise uint t = (-(b << (v & 31))); b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a ^= array[(countbits(a)) & 3];
      a = array[min(c, 2283600082u) & 3];
    }
    break;
  }
  case 4:
  case 7: {
    [branch] if (int(uint(max(int(c), int(b)))) < int((d + id))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[(d < id ? id : a) & 3] = uint(int(a) >> (1868883041u & 31));
    break;
  }
  default:
  case 6:
  case 5: {
    [forcecase] switch (uint(min(int(a), int(id))) & 7) {
    case 2: {
      [branch] if ((((d * d) ^ uint(min(int(id), int(2147483648u)))) & 1) == 0) {
        array[(-c) & 3] = (id & a);
        a = (((uint(max(int(b), int(0u))) ^ d) & 1) == 0 ? (d + id) : (countbits(v)));
        b = ((d & b) >> (65u & 31));
        a += ((a * b) % ((uint(abs(int(d)))) | 2));
      } else {
        { precise uint t = (firstbithigh((c << (id & 31)))); b += t; }
        { precise uint t = (int(asuint(clamp(float(a), -1e30, 1e30))) < int(b) ? d : d); d += t; }
        c += (array[a & 3] & id);
        d += ((id & 7) < 5 ? min(u, u) : array[a & 3]);
      }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = ((c << (v & 31)) ^ min(a, 0u)); b += t; }
        a ^= max(a, uint(int(b) >> (d & 31)));
      } }
      break;
    }
    case 5: {
      { precise uint t = ((~b) << ((uint(abs(int(d)))) & 31)); c += t; }
      break;
    }
    case 0: {
      array[array[c & 3] & 3] = (array[d & 3] < (id + d) ? (firstbithigh(a)) : uint(max(int(id), int(2135502478u))));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      c = (int((b & d)) >= int((~c)) ? uniforms[b & 3].w : (int(d) < int(d) ? c : b));
      u += uint(int((v >> (0u & 31))) >> (3878270936u & 31));
      [branch] if ((((~uniforms[2].z) ^ (countbits(u))) & 1) == 0) { d ^= c; break; }
    } }
    break;
  }
  }
  [branch] if (int(uniforms[a & 3].w) < int((uint(abs(int(a)))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch ((a % (c | 2)) & 7) {
  case 3: {
    [branch] if ((v + uniforms[2].z) >= (v | u)) {
      array[(b << (65u & 31)) & 3] = (((firstbitlow(uniforms[1].z)) & 3) != ((c + a) & 3) ? array[a & 3] : (a + 1521331506u));
    } else {
      [branch] if ((a - d) >= array[c & 3]) {
        c = uint(max(int(min(u, 4195425959u)), int((d << (7u & 31)))));
        { precise uint t = uint(min(int(c), int(array[c & 3]))); c ^= t; }
        array[(c | uniforms[0].z) & 3] = min((uniforms[0].z >> (id & 31)), 1125395398u);
        v ^= v;
      }
      [branch] if (((array[b & 3] ^ v) & 1) == 0) {
        a ^= (array[u & 3] % (uniforms[3].z | 2));
      } else {
        c ^= min(id, uint(int(d) >> (c & 31)));
        b += (uint(abs(int(min(a, 3370902778u)))));
      }
      { precise uint t = ((countbits(d)) >> (1u & 31)); d += t; }
      [branch] if (((uint(max(int(id), int(3u))) ^ (a << (id & 31))) & 1) == 0) {
        b += ((d < c ? id : id) & 1u);
        a = (uint(int(a) >> (a & 31)) - 1678958785u);
        b += (uint(max(int(d), int(a))) - uint(max(int(d), int(c))));
        array[uint(int(d) >> (c & 31)) & 3] = (c + (id % (3u | 2)));
      } else {
        { precise uint t = v; c ^= t; }
        array[(a / (32u | 1)) & 3] = (d < (a >= c ? b : c) ? min(v, a) : b);
        b += ((int(b) >= int(d) ? id : c) / ((d | u) | 1));
      }
    }
    array[array[id & 3] & 3] = b;
    break;
  }
  case 2: {
    array[((id & 3) != (b & 3) ? u : a) & 3] = c;
    break;
  }
  case 1: {
    v += u;
    break;
  }
  case 7: {
    b += (firstbithigh(((id & 7) < 6 ? c : d)));
    [branch] if ((id & 7) < 5) {
      [branch] if (v >= uniforms[uniforms[3].z & 3].w) {
        { precise uint t = (v + 1356064953u); a += t; }
        a += ((c | a) / (3061729698u | 1));
        array[(c * d) & 3] = uint(int(uint(max(int(a), int(id)))) >> ((c | a) & 31));
        b += u;
      } else {
        v += uint(int((u / (uniforms[1].z | 1))) >> ((u % (u | 2)) & 31));
        b ^= min(uint(min(int(c), int(2147483648u))), 3u);
        v ^= v;
        u += (~(uniforms[1].z / (1u | 1)));
      }
      a = a;
    } else {
      { precise uint t = min(((id & 7) < 1 ? c : b), c); c += t; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d += array[id & 3];
        array[max(a, c) & 3] = (max(a, 2147483648u) << (max(a, 2183228309u) & 31));
        { precise uint t = uint(int(min(v, 2147483647u)) >> (1329622854u & 31)); c ^= t; }
        { uint t = b; b = c; c = t; }
      } }
    }
    break;
  }
  }
  a = ((a >= a ? a : id) & max(d, id));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
