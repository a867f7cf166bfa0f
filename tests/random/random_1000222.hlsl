cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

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
  { uint t = d; d = e2; e2 = t; }
  e1 ^= e1;
  e5 += e17;
  d += b;
  [branch] if (int((e12 ^ a)) < int((e3 | e8))) {
    [branch] if (((uniforms[uniforms[2].z & 3].w ^ uint(int(u) >> (708785419u & 31))) & 1) == 0) {
      a = (uint(min(int(b), int(4294967280u))) + 452819505u);
      e5 += e3;
    }
    e17 = e4;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v += (uint(min(int(v), int(v))) / ((v - 2u) | 1));
    } }
  }
  v ^= uniforms[(~u) & 3].w;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    e0 = (((uint(min(int(e18), int(28720303u))) ^ (int(e1) < int(e4) ? i0 : e7)) & 1) == 0 ? array[b & 3] : (reversebits(e0)));
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [forcecase] switch (uint(int(uniforms[1].z) >> (16777215u & 31)) & 7) {
      case 5:
      case 7: {
        [branch] if (int(e15) >= int((e4 << (e1 & 31)))) { break; }
        break;
      }
      default:
      case 4: {
        e7 ^= e19;
        break;
      }
      }
    } }
    [forcecase] switch (uint(min(int(e2), int(946013648u))) & 7) {
    case 1: {
      a += uint(int(c) >> ((-e11) & 31));
      v += max((reversebits(v)), (v - u));
      break;
    }
    case 7: {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (int(max(uniforms[2].z, u)) >= int(uint(max(int(v), int(3943877464u))))) { v = uniforms[0].z; break; }
        v ^= i0;
        v ^= uniforms[uniforms[0].z & 3].w;
      } }
      [branch] if (((b ^ uint(max(int(e10), int(e6)))) & 1) == 0) { break; }
      break;
    }
    case 5: {
      array[array[e1 & 3] & 3] = uint(int(e12) >> (2u & 31));
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (uint(int(a) >> (c & 31)) >= a) { e5 ^= ((i0 >> (e14 & 31)) & 641u); break; }
        array[(i0 % (e16 | 2)) & 3] = uint(max(int(i0), int((e17 & e3))));
        e18 = (int(max(e1, c)) >= int(e12) ? (e12 >= e3 ? e17 : e1) : (firstbitlow(e14)));
        array[(countbits(i0)) & 3] = (e9 + 31u);
      } }
      break;
    }
    case 4: {
      u = ((-v) ^ (~uniforms[3].z));
      break;
    }
    }
  } }
  e6 += (countbits(uint(min(int(e9), int(e5)))));
  { uint t = e5; e5 = e6; e6 = t; }
  { uint t = b; b = e11; e11 = t; }
  v += ((v - u) % (v | 2));
  v ^= (uniforms[u & 3].w ^ uniforms[u & 3].w);
  [forcecase] switch ((~e11) & 7) {
  case 6: {
    u += uint(int(uint(int(u) >> (u & 31))) >> (v & 31));
    break;
  }
  case 3: {
    e5 ^= (reversebits((int(c) >= int(a) ? e18 : e18)));
    [branch] if ((e11 >> (e5 & 31)) >= (e18 >> (4162352174u & 31))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 5:
  case 4: {
    array[(c + e4) & 3] = e5;
    array[(e5 << (462200585u & 31)) & 3] = (uint(min(int(e3), int(e5))) / (uint(min(int(e0), int(e14))) | 1));
    break;
  }
  case 0: {
    [branch] if ((uniforms[1].z ^ uniforms[3].z) < v) {
      array[e11 & 3] = (uint(min(int(e9), int(a))) % (1236345763u | 2));
    }
    break;
  }
  }
  [branch] if ((e18 >> (1u & 31)) < e10) {
    e10 ^= uint(max(int((e12 / (d | 1))), int((e6 + 1383574695u))));
    u = ((u ^ uniforms[3].z) % ((~u) | 2));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      u ^= ((u + uniforms[1].z) | (uniforms[1].z >> (u & 31)));
      v += ((((i0 + v) ^ max(uniforms[2].z, u)) & 1) == 0 ? (((u ^ v) & 1) == 0 ? i0 : i0) : i0);
      [branch] if (c >= (c | 2147483648u)) {
        e3 ^= (e5 ^ (e0 / (1u | 1)));
      } else {
        e2 = (reversebits((u >> (e16 & 31))));
        { uint t = b; b = e9; e9 = t; }
        e17 += e18;
        u = ((i0 << (171380010u & 31)) - 1380520065u);
      }
    } }
    u = (v & (u - u));
  } else {
    [branch] if (int((e9 >> (641u & 31))) >= int((e13 | 3354904431u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[(e9 & 1475360404u) & 3] = ((e8 < e10 ? e7 : b) / (e0 | 1));
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
