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
  [forcecase] switch (texels.Load(int3(e4 & 7, c & 7, 0)).z & 7) {
  default:
  case 7:
  case 5: {
    { precise uint t = uniforms[3].z; d += t; }
    [branch] if ((((uint(abs(int(u)))) ^ (uniforms[3].z | uniforms[1].z)) & 1) == 0) {
      [branch] if (int((e2 / (4262236797u | 1))) < int(id)) { { precise uint t = (c ^ (e10 * e10)); e7 += t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = (uint(abs(int((uniforms[2].z >> (e1 & 31)))))); e8 += t; }
      [branch] if ((((u | uniforms[3].z) ^ (uniforms[3].z % (uniforms[1].z | 2))) & 1) == 0) {
        d ^= (e15 / (1536244227u | 1));
        e13 = array[min(u, 0u) & 3];
        e14 += e14;
      }
      u ^= v;
    }
    break;
  }
  }
  [branch] if ((((uniforms[1].z / (v | 1)) ^ (e4 % (a | 2))) & 1) == 0) {
    [branch] if ((e11 / (2392101068u | 1)) < (e14 - e8)) {
      { precise uint t = ((b / (c | 1)) % ((int(e0) < int(e4) ? e0 : e9) | 2)); e4 = t; }
    }
  } else {
    [branch] if (uniforms[u & 3].w < uint(int(uniforms[0].z) >> (u & 31))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[array[v & 3] & 3] = e12;
  }
  [branch] if (int((uniforms[0].z << (uniforms[2].z & 31))) >= int(uniforms[0].z)) {
    e5 = ((e0 * uniforms[0].z) << ((e18 | e6) & 31));
    e19 = e1;
  }
  { precise uint t = ((u - 3192858117u) | 2561091658u); e17 += t; }
  array[(id >> (5u & 31)) & 3] = (uint(abs(int((e2 + b)))));
  v += uint(min(int(max(u, 1549593649u)), int(32u)));
  b = a;
  [branch] if ((uniforms[3].z >> (1288767304u & 31)) >= uint(int(v) >> (16u & 31))) {
    [branch] if ((uniforms[0].z < uniforms[3].z ? u : v) >= max(u, 7u)) {
      [branch] if (int((int(v) >= int(u) ? uniforms[0].z : uniforms[1].z)) < int((u < uniforms[1].z ? u : u))) {
        e2 = (reversebits(min(u, e0)));
        { precise uint t = (array[b & 3] - 3727221894u); e13 ^= t; }
        e17 = ((d >> (id & 31)) / (4013792397u | 1));
        e12 = ((((e11 >> (1589091236u & 31)) ^ (e16 >= e10 ? e6 : e13)) & 1) == 0 ? (e8 + 653361163u) : (e15 ^ 4294967295u));
      } else {
        e2 += (countbits((((uniforms[2].z ^ e12) & 1) == 0 ? c : uniforms[3].z)));
      }
      e16 = uniforms[e16 & 3].w;
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (uint(int(image.SampleLevel(nearest, (float2(e12 & 7, e6 & 7) + 0.5) / 8.0, 0).z)) < uint(int(e16) >> (e1 & 31))) { e15 ^= (texels.Load(int3(e0 & 7, c & 7, 0)).y * e15); continue; }
        v = (firstbitlow((uniforms[1].z - 871274112u)));
      } }
    } else {
      e1 ^= ((~u) ^ (int(e1) < int(u) ? e18 : e19));
      v ^= (uniforms[0].z * uint(min(int(u), int(v))));
    }
    array[(reversebits(e10)) & 3] = ((e19 << (e2 & 31)) >= (e1 >> (1673406070u & 31)) ? b : (v / (65u | 1)));
  } else {
    e17 += (uint(max(int(e6), int(e1))) >> (3u & 31));
  }
  { uint old; InterlockedMax(slots[id], (u - e14), old); c ^= old; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    array[(b & e5) & 3] = (uint(abs(int((u >= b ? e5 : b)))));
    e14 ^= (max(e14, 2899824050u) | max(e3, e17));
    { uint t = e14; e14 = e9; e9 = t; }
  } }
  u ^= uniforms[2].z;
  e13 ^= (((id & 7) < 1 ? e8 : e0) % (4294967295u | 2));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (e9 & 7) {
    case 3: {
      array[(u + e6) & 3] = ((e5 & e5) ^ (((e17 ^ e13) & 1) == 0 ? v : e10));
      e4 ^= (countbits((-e8)));
      break;
    }
    case 2: {
      [branch] if ((uniforms[e19 & 3].w & 3) != ((e16 - e5) & 3)) { break; }
      [branch] if (((uniforms[0].z & 2746170820u) & 3) != ((firstbitlow(v)) & 3)) { { precise uint t = ((float(int(e17)) + float(e2)) > asfloat(b) ? d : 0u); e11 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (((countbits(u)) & 3) != (uniforms[u & 3].w & 3)) {
      [branch] if (array[e8 & 3] < (e10 * id)) { continue; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        e17 = (int(uniforms[3].z) >= int((int(e3) >= int(e16) ? e18 : e11)) ? (((e1 ^ e9) & 1) == 0 ? d : e1) : (i0 & e10));
        e3 = e4;
      } }
      { precise uint t = e18; e17 = t; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        e17 = min(uint(int(image.SampleLevel(nearest, (float2(e14 & 7, e15 & 7) + 0.5) / 8.0, 0).z)), 3u);
        array[uint(min(int(e13), int(e3))) & 3] = ((e4 - 7u) << ((v * e1) & 31));
        array[(v | 1247488452u) & 3] = u;
        e11 = ((firstbitlow(e12)) % (uniforms[e8 & 3].w | 2));
      } }
    }
    [branch] if (uint(int(v) >> (335108369u & 31)) >= e13) { array[array[e16 & 3] & 3] = ((uniforms[0].z | e8) << (e7 & 31)); continue; }
    [forcecase] switch ((e10 - e7) & 7) {
    case 0:
    default: {
      e15 = c;
      e12 ^= ((((e9 ^ e7) ^ a) & 1) == 0 ? uint(max(int(e14), int(u))) : (e4 << (16777215u & 31)));
      break;
    }
    case 3: {
      [branch] if (max(v, 31u) >= (e18 >> (4294967280u & 31))) {
        [branch] if (((e7 & uniforms[0].z) & 3) != (array[d & 3] & 3)) { break; }
      } else {
        u = (v ^ 1u);
      }
      { uint old; InterlockedMax(slots[id], u, old); d ^= old; }
      break;
    }
    }
  } }
  e3 = (reversebits((uniforms[3].z << (1525731477u & 31))));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
