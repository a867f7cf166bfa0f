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
  e8 = ((id ^ e16) / (uint(max(int(e3), int(e12))) | 1));
  [branch] if (((id ^ texels.Load(int3(e19 & 7, e9 & 7, 0)).z) & 1) == 0) { { uint t = e1; e1 = e10; e10 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    c += uint(int(image.SampleLevel(nearest, (float2(uint(min(int(d), int(e0))) & 7, e19 & 7) + 0.5) / 8.0, 0).z));
    [branch] if ((id & 7) < 5) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { uint t = a; a = e1; e1 = t; }
        [branch] if ((uint(int(e8) >> (e8 & 31)) & 3) != (((e18 & 3) != (e6 & 3) ? i1 : e1) & 3)) { break; }
        { uint t = e14; e14 = e15; e15 = t; }
      } }
      [branch] if (int(max(e7, e18)) < int((e9 - d))) { array[a & 3] = ((e18 & 64u) << (16u & 31)); continue; }
      [branch] if (e2 >= array[e0 & 3]) {
        e15 ^= (firstbithigh((e6 ^ i0)));
        { precise uint t = e8; e0 = t; }
        e2 ^= u;
      } else {
        e19 = ((e14 >> (e4 & 31)) / (1715167076u | 1));
        e16 ^= (uniforms[e19 & 3].w | (e15 % (d | 2)));
        [branch] if ((e4 << (1959229106u & 31)) < (e5 >= id ? a : e16)) { { precise uint t = array[array[e11 & 3] & 3]; c = t; } continue; }
        d += ((e0 + 3362286108u) ^ (countbits(a)));
      }
    } else {
      [branch] if ((((uint(abs(int(e12)))) ^ (((e9 ^ e12) & 1) == 0 ? e5 : e15)) & 1) == 0) { continue; }
      [branch] if (int((uniforms[0].z >= i0 ? uniforms[2].z : u)) >= int(uint(max(int(u), int(uniforms[2].z))))) { e7 = ((id << (65u & 31)) | 16777215u); continue; }
      [branch] if (((countbits(e16)) & 3) != (array[e2 & 3] & 3)) {
        array[uint(int(i0) >> (e6 & 31)) & 3] = uint(max(int((e1 & e18)), int((e1 % (e18 | 2)))));
        e10 += uint(max(int((c * e9)), int(uniforms[e7 & 3].w)));
        e0 = (uint(max(int(u), int(0u))) * (e11 | i0));
      } else {
        b += (~(e13 - 2669152718u));
        { precise uint t = c; e18 += t; }
        e12 = b;
      }
      e17 ^= e10;
    }
    e9 ^= e4;
    [branch] if (v < max(i0, 2705969887u)) { v = (uint(abs(int((uniforms[3].z * v))))); continue; }
  } }
  { uint t = e13; e13 = e6; e6 = t; }
  { precise uint t = (((id & 7) < 3 ? e17 : e6) / ((e18 * 641u) | 1)); e15 ^= t; }
  [branch] if (int(uint(min(int(e19), int(e7)))) < int((firstbithigh(v)))) {
    [branch] if (c >= (e10 % (4294967295u | 2))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v += (uint(int(image.SampleLevel(nearest, (float2(uniforms[3].z & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).x)) * (u << (16u & 31)));
    array[(e11 >> (0u & 31)) & 3] = ((id & 7) < 4 ? array[e9 & 3] : (v | e10));
  }
  [branch] if (int((e14 | 4153690953u)) >= int(uint(max(int(a), int(e1))))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((e8 / (2868987401u | 1)) >= (a / (e14 | 1))) {
    e12 += array[array[uniforms[0].z & 3] & 3];
    [branch] if ((((id << (641u & 31)) ^ uniforms[1].z) & 1) == 0) {
      e9 ^= uint(int(texels.Load(int3(e6 & 7, e1 & 7, 0)).y) >> ((e16 ^ 3118708506u) & 31));
      e4 = uint(min(int((u >> (3544220701u & 31))), int((reversebits(e11)))));
    } else {
      e0 = e9;
      [branch] if ((id & 7) < 4) {
        e19 = (int(uint(max(int(e3), int(c)))) >= int((e13 | 16u)) ? uint(min(int(e3), int(d))) : array[e14 & 3]);
      } else {
        e0 ^= ((e18 / (e15 | 1)) % (e16 | 2));
        e1 = array[e8 & 3];
      }
      array[min(e12, e15) & 3] = ((e6 + e5) >= (e19 | 2u) ? (uniforms[1].z * e6) : (e12 << (460836155u & 31)));
      { uint t = e0; e0 = e6; e6 = t; }
    }
    e2 += ((e13 | 3306165125u) << (uint(int(image.SampleLevel(nearest, (float2(id & 7, v & 7) + 0.5) / 8.0, 0).y)) & 31));
    e0 = ((e7 >> (2410783152u & 31)) >= (e13 ^ e14) ? uint(min(int(e7), int(uniforms[2].z))) : uint(max(int(d), int(v))));
  } else {
    { uint t = e17; e17 = e2; e2 = t; }
    { precise uint t = (uint(int(image.SampleLevel(nearest, (float2(d & 7, b & 7) + 0.5) / 8.0, 0).y)) - 965109086u); e4 += t; }
    [branch] if (int((uniforms[0].z / (id | 1))) < int((e9 / (3668704200u | 1)))) {
      [branch] if ((((uniforms[0].z >> (32u & 31)) ^ uniforms[3].z) & 1) == 0) { array[b & 3] = e0; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v += uint(max(int(uniforms[uniforms[1].z & 3].w), int(3968477990u)));
      [branch] if (e13 >= a) { e10 ^= (uint(int(e13) >> (16u & 31)) < (e2 << (2932475812u & 31)) ? (e18 + e2) : max(c, 3092285529u)); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((((id / (16u | 1)) ^ uint(min(int(id), int(e11)))) & 1) == 0) { a = (e8 / ((e5 >> (e15 & 31)) | 1)); break; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (u < uniforms[0].z) { { precise uint t = i0; e6 ^= t; } break; }
      [branch] if (int((int(i1) < int(i1) ? i1 : v)) >= int(uint(max(int(i1), int(i1))))) {
        [branch] if ((id & 7) < 6) { e17 ^= (e2 | 1u); continue; }
      } else {
        { precise uint t = (-i0); e12 ^= t; }
        [branch] if (((e1 ^ array[e8 & 3]) & 1) == 0) { { precise uint t = e17; e15 = t; } break; }
        e16 = uniforms[2].z;
        e1 = ((e4 * e13) ^ e16);
      }
      e14 = c;
    } }
  } }
  v = ((u / (v | 1)) | (((u ^ uniforms[3].z) & 1) == 0 ? uniforms[3].z : v));
  { precise uint t = (c >= uint(int(image.SampleLevel(nearest, (float2(e4 & 7, e3 & 7) + 0.5) / 8.0, 0).z)) ? (e10 >> (1521985411u & 31)) : array[e18 & 3]); e3 += t; }
  [branch] if (uint(max(int(v), int(v))) >= (uniforms[3].z / (e19 | 1))) {
    e9 += ((e15 | 3707586223u) - (e15 << (uniforms[2].z & 31)));
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
