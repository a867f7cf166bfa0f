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
  [branch] if (int(e12) < int(min(v, 3987516986u))) {
    u = (countbits((reversebits(uniforms[1].z))));
    [branch] if (int(max(u, uniforms[3].z)) >= int((uint(abs(int(uniforms[3].z)))))) {
      a = ((e19 << (434519329u & 31)) >> (828691537u & 31));
      [forcecase] switch (max(v, v) & 7) {
      case 5: {
        { precise uint t = ((e16 / (e14 | 1)) | 3452360210u); e19 ^= t; }
        array[(firstbithigh(e8)) & 3] = ((max(uniforms[3].z, e11) & 3) != ((u & uniforms[1].z) & 3) ? uint(min(int(c), int(e6))) : e16);
        break;
      }
      case 4: {
        e13 += max((e8 - e10), e0);
        array[e14 & 3] = (int(uint(max(int(id), int(e12)))) < int(uint(min(int(e14), int(236987930u)))) ? (e14 + 116909645u) : a);
        break;
      }
      default: {
        e9 += ((e18 * 450791756u) >> (1586833623u & 31));
        e11 ^= ((u + 3047634541u) ^ u);
        break;
      }
      case 0:
      case 3: {
        { precise uint t = (firstbitlow((e19 / (e3 | 1)))); e2 = t; }
        e4 += (e11 * (uint(abs(int(uniforms[2].z)))));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = e17; e17 = e0; e0 = t; }
        { precise uint t = e11; e12 = t; }
      } }
      [branch] if ((id & 7) < 6) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { precise uint t = e10; e4 = t; }
      { precise uint t = uint(int((e9 ^ uniforms[0].z)) >> (min(e5, e6) & 31)); e17 += t; }
      e19 ^= ((e12 / (e1 | 1)) << ((id + 3493559944u) & 31));
    }
    array[(e19 / (1732210528u | 1)) & 3] = u;
    { precise uint t = e4; e7 += t; }
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((u * uniforms[3].z) & 3) != ((v >> (563770130u & 31)) & 3)) { break; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (int((e7 & 1683516492u)) < int((e5 - uniforms[2].z))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [forcecase] switch ((e16 & e8) & 7) {
      case 3:
      case 1: {
        u ^= uint(int((firstbitlow(v))) >> (64u & 31));
        break;
      }
      }
      b += v;
    } }
  }
  { precise uint t = array[v & 3]; e19 ^= t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int(max(e9, e19)) >= int((e15 & 2959328406u))) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (min(e16, e5) < e10) { d = e16; break; }
      } }
      [branch] if (int((uniforms[3].z >> (e2 & 31))) >= int((e1 & e0))) {
        { precise uint t = ((e12 | 413544621u) >= (e2 | 3u) ? max(e12, e14) : (e11 * e17)); e1 = t; }
      } else {
        e14 ^= (((c & 3) != (e15 & 3) ? uniforms[2].z : i0) + e8);
      }
      [branch] if ((((e1 ^ c) ^ uint(max(int(e9), int(b)))) & 1) == 0) {
        a += (~(e0 >> (1u & 31)));
      }
    }
    [branch] if ((id & 7) < 1) { break; }
    d ^= uint(int((e11 * 65u)) >> (64u & 31));
    array[uint(int(e9) >> (e13 & 31)) & 3] = e0;
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    e17 += ((e8 << (e12 & 31)) >> ((e0 * v) & 31));
    { precise uint t = u; c = t; }
  } }
  [branch] if (((((e16 & 3) != (e12 & 3) ? b : e5) ^ e3) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { precise uint t = uint(max(int(e14), int(i0))); e19 += t; }
  } }
  [branch] if (((max(a, e17) ^ array[e6 & 3]) & 1) == 0) { { precise uint t = (reversebits(min(uniforms[2].z, e17))); d ^= t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  e18 ^= e16;
  { uint t = e16; e16 = e0; e0 = t; }
  v ^= texels.Load(int3((uniforms[3].z / (964253524u | 1)) & 7, u & 7, 0)).z;
  { precise uint t = array[e6 & 3]; e3 ^= t; }
  e1 += (firstbitlow((e3 | 48930378u)));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { precise uint t = (e18 >> ((e13 << (e2 & 31)) & 31)); e8 += t; }
    v ^= (max(uniforms[3].z, u) | (firstbithigh(i0)));
    [branch] if ((d / (e19 | 1)) >= (e12 - c)) { e11 += (e14 | 5u); break; }
    v = min((v / (i0 | 1)), 2807475977u);
  } }
  [branch] if ((uniforms[0].z ^ v) < (v + 2926546394u)) {
    e18 = e17;
  } else {
    array[min(id, 31u) & 3] = e5;
  }
  { precise uint t = max((e1 >> (e14 & 31)), 306154756u); e9 += t; }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
