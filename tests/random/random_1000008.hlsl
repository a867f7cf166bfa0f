cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uint(int(d) >> (id & 31))) >= int(a)) {
    v ^= (uint(max(int(v), int(u))) * 2039512695u);
    [branch] if (int(max(id, 4294967295u)) < int(b)) {
      { uint t = c; c = b; b = t; }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((min(a, c) ^ (b >> (c & 31))) & 1) == 0) {
        [branch] if ((firstbithigh(a)) >= (int(b) < int(b) ? uniforms[3].z : d)) { continue; }
        u ^= uint(min(int(uint(min(int(v), int(274842588u)))), int((v + 1333563046u))));
        a = d;
        d ^= ((a * uniforms[1].z) + (id & c));
      }
      a += (array[d & 3] >> ((a + a) & 31));
      v = (~u);
    } }
  }
  [branch] if (uint(int(id) >> (c & 31)) < ((id & 7) < 2 ? u : c)) {
    [forcecase] switch ((uniforms[1].z | 997597453u) & 7) {
    case 3: {
      [branch] if ((firstbithigh(u)) >= v) {
        [branch] if (((uniforms[0].z ^ uniforms[uniforms[2].z & 3].w) & 1) == 0) { u = min((v & v), (uniforms[3].z >> (u & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= v;
        v = ((v * 2469625348u) | 65u);
      } else {
        u += u;
        c = uniforms[2].z;
        u += (countbits((v + u)));
        b += d;
      }
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b += v;
        v = (-uint(int(uniforms[3].z) >> (u & 31)));
      } }
      [branch] if (((c * c) & 3) != (id & 3)) {
        a = (uint(max(int(d), int(2617004362u))) + 1u);
        b += a;
      } else {
        v ^= (uniforms[2].z | (v - u));
      }
      break;
    }
    case 7: {
      [branch] if (int(v) >= int(uint(int(v) >> (v & 31)))) {
        c = ((firstbitlow(b)) / (max(id, 2107396166u) | 1));
        [branch] if ((u | v) >= max(uniforms[0].z, v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        v += ((u >> (4274753532u & 31)) / (u | 1));
        [branch] if (min(d, c) < max(a, d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += a;
      }
      c = ((id & 7) < 1 ? a : (~a));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((a >> (512073017u & 31)) >= (a >> (130056877u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((((b % (a | 2)) ^ (~c)) & 1) == 0) { continue; }
        b ^= min(b, (id % (c | 2)));
        b ^= (~(uniforms[3].z + id));
      } }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b = uint(max(int((a / (1156757441u | 1))), int(uint(min(int(d), int(31u))))));
        [branch] if ((((d >> (2078857504u & 31)) ^ id) & 1) == 0) { continue; }
      } }
    } }
    a = (b * 3448410042u);
    v += u;
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    u = ((u * 2736039840u) - 65u);
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (d < b) { continue; }
      [branch] if (((min(v, i1) ^ i0) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        d += (max(b, c) << (5u & 31));
        d += (b - id);
        [branch] if ((int(uniforms[3].z) < int(u) ? u : i0) < uniforms[v & 3].w) { d += (id < id ? uint(min(int(a), int(d))) : uint(min(int(c), int(2211351055u)))); continue; }
      } }
      [branch] if ((u / (4075832714u | 1)) >= (i0 / (v | 1))) {
        c += uniforms[(d * 2147483648u) & 3].w;
        d = (-((id & 7) < 6 ? c : b));
        b ^= min((c * d), 16777215u);
        [branch] if ((uniforms[1].z % (1u | 2)) < (i1 | 2132610821u)) { array[(i1 % (255u | 2)) & 3] = (firstbithigh(array[a & 3])); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        d = (v ^ uniforms[b & 3].w);
        u = ((uniforms[0].z - 2u) * (~i0));
        v += (i1 + (uint(abs(int(i0)))));
        b ^= id;
      }
    } }
    [branch] if ((id & 7) < 4) {
      [branch] if (int(a) >= int((c + c))) { continue; }
    }
  } }
  [branch] if (int((uint(abs(int(v))))) >= int((v + 2u))) {
    [branch] if (c >= b) {
      [forcecase] switch (v & 7) {
      case 5:
      case 2: {
        array[b & 3] = max((int(d) >= int(a) ? a : v), (uniforms[3].z * a));
        array[(c | id) & 3] = ((uint(abs(int(id)))) / (c | 1));
        break;
      }
      case 0: {
        { uint t = d; d = b; b = t; }
        v = (reversebits((u / (uniforms[1].z | 1))));
        break;
      }
      }
      [branch] if (((uniforms[1].z << (2805477243u & 31)) & 3) != ((int(uniforms[0].z) < int(v) ? v : v) & 3)) {
        array[b & 3] = (max(a, 3315804331u) | id);
      } else {
        { uint t = c; c = d; d = t; }
      }
      [branch] if ((uniforms[v & 3].w & 3) != (uniforms[v & 3].w & 3)) {
        d ^= (uint(min(int(d), int(3319186697u))) / (uint(min(int(id), int(a))) | 1));
        array[(a >> (a & 31)) & 3] = ((id ^ v) / (64u | 1));
      } else {
        a ^= uint(min(int(d), int(315367011u)));
        a += max(id, (reversebits(d)));
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c ^= uniforms[(d | d) & 3].w;
        u += ((v / (u | 1)) | ((uniforms[2].z & 3) != (uniforms[1].z & 3) ? v : i0));
      } }
    } else {
      c ^= (max(b, a) - (id & 1415850172u));
    }
    [forcecase] switch ((d & id) & 7) {
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u ^= uniforms[(uniforms[1].z | 72827562u) & 3].w;
        [branch] if (((c >> (3802925366u & 31)) & 3) != ((d * v) & 3)) { a ^= (countbits(id)); continue; }
        c ^= uniforms[d & 3].w;
      } }
      v = max((firstbithigh(uniforms[2].z)), 3344772043u);
      break;
    }
    default:
    case 5: {
      [branch] if (int((id * u)) < int(max(c, 4005441213u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    u += (countbits(v));
    array[(c % (c | 2)) & 3] = min(uint(min(int(a), int(c))), min(a, 2147483648u));
  }
  d += (a >> (id & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
