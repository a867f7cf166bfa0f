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
  e7 = (firstbithigh((e8 ^ b)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int(uniforms[2].z) >= int(min(u, 820708346u))) {
      [forcecase] switch (uniforms[i0 & 3].w & 7) {
      case 7: {
        [branch] if ((e7 - 2314342014u) >= (firstbithigh(u))) { { uint t = e1; e1 = e17; e17 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        { uint t = a; a = c; c = t; }
        break;
      }
      }
    } else {
      [branch] if (int(i0) >= int(uint(max(int(u), int(4177096528u))))) { e16 = min((e6 ^ e16), 1407090088u); continue; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u ^= ((uniforms[2].z | 3u) >= uniforms[u & 3].w ? (v | u) : uint(max(int(i0), int(i1))));
      } }
      [branch] if ((id & 7) < 6) { e16 = ((e3 & e9) % ((e2 << (e17 & 31)) | 2)); continue; }
      [branch] if (((uint(int(image.SampleLevel(nearest, (float2(e10 & 7, e12 & 7) + 0.5) / 8.0, 0).x)) ^ (e5 >> (32u & 31))) & 1) == 0) { continue; }
    }
    [branch] if (int((-e14)) >= int(uint(int(image.SampleLevel(nearest, (float2(v & 7, id & 7) + 0.5) / 8.0, 0).z)))) {
      [branch] if (int((uniforms[0].z + v)) >= int((reversebits(u)))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      e5 += a;
    }
    [branch] if ((int(a) < int(id) ? e9 : d) >= e11) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  [branch] if ((((u >> (v & 31)) ^ uniforms[uniforms[1].z & 3].w) & 1) == 0) { e8 += (array[e1 & 3] & (d ^ v)); discard; }
  v = uniforms[1].z;
  e13 ^= ((e5 / (e1 | 1)) << (e18 & 31));
  [branch] if ((((e15 / (e7 | 1)) ^ d) & 1) == 0) {
    [forcecase] switch (u & 7) {
    case 1: {
      [forcecase] switch ((e10 + e18) & 7) {
      case 6:
      default: {
        u = ((countbits(v)) << (uniforms[v & 3].w & 31));
        v ^= (uint(max(int(u), int(v))) >> (v & 31));
        break;
      }
      case 5: {
        array[(e12 ^ 64u) & 3] = ((e5 << (e14 & 31)) << (12220980u & 31));
        break;
      }
      case 4: {
        e3 += e14;
        array[uint(min(int(e3), int(255u))) & 3] = (((d & 3) != (e0 & 3) ? e15 : e14) * 927879725u);
        break;
      }
      case 3: {
        e5 += (e6 ^ e5);
        break;
      }
      }
      break;
    }
    case 6: {
      array[source[u % 42].y & 3] = e5;
      break;
    }
    default: {
      [branch] if (uint(max(int(e5), int(d))) >= (e13 << (e2 & 31))) {
        e0 ^= id;
        array[(((e0 ^ e14) & 1) == 0 ? d : d) & 3] = (firstbitlow((uniforms[3].z >> (0u & 31))));
        u ^= (typed[uniforms[0].z & 63] - 3963038523u);
      } else {
        array[min(e8, e11) & 3] = (typed[e6 & 63] & e0);
      }
      break;
    }
    case 7: {
      e3 ^= ((id - e10) / (((id & 7) < 5 ? e9 : e6) | 1));
      [branch] if ((id & 7) < 5) {
        d ^= (min(e5, e3) >= v ? raw.Load((d & 63) * 4) : max(e8, e6));
        e15 += ((c << (2743406767u & 31)) / (2u | 1));
        u ^= ((int(u) >= int(uniforms[0].z) ? u : v) / (uniforms[1].z | 1));
      } else {
        array[(v & e7) & 3] = e18;
      }
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        e13 += (d - 699623140u);
      } }
      break;
    }
    case 0: {
      [branch] if ((((uint(abs(int(e6)))) ^ (e15 - e1)) & 1) == 0) {
        e7 ^= u;
        e6 ^= (int((id >> (v & 31))) >= int(uint(int(e4) >> (2658870420u & 31))) ? array[e1 & 3] : (e2 % (75740557u | 2)));
        e13 += ((e3 / (4294967295u | 1)) / (typed[id & 63] | 1));
        e3 += id;
      } else {
        e13 += uint(int(image.SampleLevel(nearest, (float2((id % (e15 | 2)) & 7, (e17 << (e6 & 31)) & 7) + 0.5) / 8.0, 0).w));
        { uint old; InterlockedMin(slots[id], (-e8), old); c ^= old; }
        e6 += array[(e19 & 1980122223u) & 3];
        { uint t = e0; e0 = e15; e15 = t; }
      }
      break;
    }
    }
  } else {
    u ^= (uniforms[2].z % (uniforms[u & 3].w | 2));
    e16 ^= max(typed[e12 & 63], (e0 >> (e4 & 31)));
    array[(e0 - 2492771053u) & 3] = (c % (e6 | 2));
  }
  e12 ^= e7;
  [branch] if (int(u) >= int(uint(int(u) >> (u & 31)))) {
    array[(a - e4) & 3] = uint(min(int(uint(max(int(e16), int(1108263791u)))), int((e14 * 1u))));
    v = (uint(int(u) >> (u & 31)) & (uniforms[3].z / (2998110239u | 1)));
    e4 = e1;
    e9 ^= c;
  }
  e10 ^= (u - 3375047788u);
  a ^= ((((c << (d & 31)) ^ (e6 ^ 4294967280u)) & 1) == 0 ? source[c % 42].x : e7);
  e1 = (firstbithigh((u >= id ? e16 : e14)));
  [forcecase] switch (u & 7) {
  case 5: {
    [branch] if (int(e1) < int((e13 << (v & 31)))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((texels.Load(int3(e7 & 7, e4 & 7, 0)).z ^ array[e1 & 3]) & 1) == 0) { c += ((e16 ^ u) + max(e7, e15)); discard; }
        array[min(e6, e7) & 3] = ((int(e14) < int(e17) ? e9 : e7) + uint(min(int(id), int(e19))));
        u = uint(min(int((uniforms[1].z | 16777215u)), int((reversebits(uniforms[3].z)))));
      } }
      [branch] if ((((firstbitlow(u)) ^ uint(max(int(u), int(v)))) & 1) == 0) {
        v ^= (uint(min(int(u), int(v))) | (uniforms[1].z | 1u));
        e14 ^= (id ^ (e1 * 690880366u));
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((e5 / (65535u | 1)) >= e14) { e5 ^= (uint(max(int(e2), int(b))) / (3584518581u | 1)); break; }
        e10 ^= d;
        { uint t = e14; e14 = e10; e10 = t; }
      } }
      [branch] if (int(uint(min(int(e14), int(v)))) < int(u)) { discard; }
    } else {
      { uint old; InterlockedMin(slots[id], (e0 << (1434499252u & 31)), old); d ^= old; }
      u += (source[uniforms[0].z % 42].z + 1400954984u);
    }
    break;
  }
  case 0: {
    [branch] if (int((reversebits(e18))) >= int(max(e17, c))) {
      e16 ^= ((firstbitlow(v)) * (a * e8));
      e8 = ((((e8 * 915866753u) ^ (~e8)) & 1) == 0 ? (e10 * 64u) : uint(min(int(e14), int(e5))));
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        u = uniforms[max(u, 3553064945u) & 3].w;
        u += max(uint(int(i0) >> (v & 31)), ((uniforms[1].z & 3) != (u & 3) ? u : uniforms[2].z));
        e2 ^= ((reversebits(e6)) + 4294967295u);
      } }
    }
    break;
  }
  }
  [branch] if (int((e1 | 3742443211u)) < int((e19 >= v ? e10 : e3))) {
    v += ((u / (u | 1)) | uniforms[v & 3].w);
  }
  [branch] if (int(v) >= int((v % (e7 | 2)))) {
    { uint t = e16; e16 = e17; e17 = t; }
  }
  e17 += uint(max(int((firstbithigh(id))), int((int(e17) >= int(e2) ? e0 : e18))));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
