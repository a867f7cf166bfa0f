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
  [branch] if (((uint(min(int(b), int(e8))) ^ (int(c) < int(e4) ? u : uniforms[1].z)) & 1) == 0) {
    [branch] if ((((firstbitlow(e19)) ^ (e15 | 670329984u)) & 1) == 0) {
      [branch] if (int((e2 / (4262236797u | 1))) < int(id)) { { precise uint t = (c ^ (e10 * e10)); e7 += t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = (uint(abs(int((uniforms[2].z >> (e1 & 31)))))); e8 += t; }
      [branch] if ((((u | uniforms[3].z) ^ (uniforms[3].z % (uniforms[1].z | 2))) & 1) == 0) {
        d ^= (e15 / (1536244227u | 1));
        e13 = array[min(u, 0u) & 3];
        e14 += e14;
      }
      u ^= v;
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
  } else {
    e13 = uint(max(int(e0), int((uint(abs(int(v)))))));
  }
  e18 ^= v;
  [branch] if (int((-e4)) >= int(array[uniforms[1].z & 3])) {
    [branch] if (int((u | uniforms[3].z)) < int((v < v ? u : u))) { e2 ^= (((int(d) < int(e2) ? b : a) & 3) != ((e17 - e3) & 3) ? e2 : array[d & 3]); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[(b / (e19 | 1)) & 3] = ((b < e13 ? b : e0) & uniforms[d & 3].w);
    e11 = ((e1 % (3569014115u | 2)) / ((d >> (id & 31)) | 1));
  } else {
    u ^= (v >> (1589091236u & 31));
    u = uint(min(int(min(u, 65u)), int((u >= v ? uniforms[1].z : uniforms[1].z))));
  }
  [branch] if (((uniforms[3].z ^ (e9 % (e11 | 2))) & 1) == 0) {
    { precise uint t = uint(int((uniforms[0].z % (3543047403u | 2))) >> (1391867005u & 31)); e9 ^= t; }
    [branch] if (((v ^ uniforms[uniforms[2].z & 3].w) & 1) == 0) { { precise uint t = (int((d - e0)) >= int(uint(float(e17))) ? (firstbithigh(e5)) : min(b, 900690166u)); e15 += t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[e1 & 3] = ((e3 < u ? e2 : uniforms[0].z) / (7u | 1));
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((e4 | 16u)) < int(e7)) { { uint t = e11; e11 = e0; e0 = t; } continue; }
    v += min(uniforms[v & 3].w, 3u);
  } }
  [branch] if (int(e7) < int((~v))) {
    { precise uint t = ((e5 * 898609980u) << (texels.Load(int3(e5 & 7, e18 & 7, 0)).z & 31)); e16 += t; }
    e10 += e6;
    a += e9;
    e11 += (uniforms[u & 3].w + (~a));
  } else {
    d = ((e14 - 5u) << (uint(max(int(e5), int(u))) & 31));
    b = texels.Load(int3((uint(abs(int(e1)))) & 7, uint(int(image.SampleLevel(nearest, (float2(d & 7, b & 7) + 0.5) / 8.0, 0).z)) & 7, 0)).x;
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch ((e3 - 2780239124u) & 7) {
      case 2:
      case 5: {
        { uint old; InterlockedExchange(slots[id], (v % (e13 | 2)), old); c ^= old; }
        { precise uint t = (b * uint(min(int(a), int(b)))); e1 += t; }
        break;
      }
      case 0:
      case 7: {
        u += ((v + i0) + (v & uniforms[2].z));
        [branch] if (((d % (e18 | 2)) & 3) != ((e10 * e4) & 3)) { break; }
        break;
      }
      }
    } }
  }
  { uint old; InterlockedExchange(slots[id], uint(int(e16) >> (3u & 31)), old); b ^= old; }
  { precise uint t = e5; e13 += t; }
  [branch] if (int(v) >= int((countbits(u)))) {
    { uint old; InterlockedCompareExchange(slots[id], (firstbithigh(v)), max(v, e12), old); c ^= old; }
  }
  array[(e1 ^ 16777215u) & 3] = e5;
  { uint t = e18; e18 = b; b = t; }
  e4 = uint(int(image.SampleLevel(nearest, (float2((d + e4) & 7, (e10 / (e4 | 1)) & 7) + 0.5) / 8.0, 0).y));
  { precise uint t = ((int(uniforms[3].z) >= int(e10) ? e3 : e16) & e18); e13 = t; }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
