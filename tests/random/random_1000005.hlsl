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
  { precise uint t = uint(max(int((u * e18)), int(3661381562u))); e4 = t; }
  a += ((b < a ? e16 : e7) ^ e17);
  { precise uint t = ((e16 & 2147483648u) / (uint(int(e0) >> (64u & 31)) | 1)); a ^= t; }
  { precise uint t = uint(min(int((e15 >= e8 ? e13 : e11)), int(e18))); e11 = t; }
  { uint t = e13; e13 = e8; e8 = t; }
  e3 += ((e9 & 1258095702u) | (uniforms[3].z - u));
  e8 ^= uint(min(int((e15 >> (65u & 31))), int(311211260u)));
  u = uint(int((v >= uniforms[3].z ? v : v)) >> (v & 31));
  [branch] if (int(max(e13, 16u)) < int(v)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (((array[e5 & 3] ^ (e14 / (255u | 1))) & 1) == 0) {
    [branch] if ((id & 7) < 5) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    e4 += (firstbithigh(uint(int(e10) >> (618164316u & 31))));
    e17 ^= array[uniforms[e18 & 3].w & 3];
  }
  [branch] if (int(uniforms[uniforms[0].z & 3].w) < int(((v & 3) != (uniforms[1].z & 3) ? v : uniforms[2].z))) { { precise uint t = e4; e9 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    e19 += (countbits((uint(abs(int(e10))))));
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [forcecase] switch (((v & 3) != (uniforms[3].z & 3) ? i0 : i1) & 7) {
      case 0:
      default:
      case 7: {
        { precise uint t = texels.Load(int3((firstbithigh(e14)) & 7, (e14 - e16) & 7, 0)).y; e9 = t; }
        [branch] if (int((b / (i0 | 1))) >= int((d & e12))) { break; }
        break;
      }
      case 6: {
        { precise uint t = (array[e8 & 3] % ((-e17) | 2)); e6 += t; }
        break;
      }
      case 1: {
        { precise uint t = max(array[e12 & 3], 31u); c = t; }
        break;
      }
      }
      [forcecase] switch (e6 & 7) {
      case 1:
      case 4:
      case 6: {
        b = ((reversebits(e0)) << ((int(uniforms[2].z) >= int(e3) ? e17 : e4) & 31));
        break;
      }
      }
    } }
    { precise uint t = ((int(u) >= int(e4) ? e15 : v) << (65535u & 31)); e18 = t; }
    [forcecase] switch (max(u, 31u) & 7) {
    case 6: {
      [branch] if (i0 < v) { a += uint(int(uint(int(image.SampleLevel(nearest, (float2(e13 & 7, v & 7) + 0.5) / 8.0, 0).z))) >> (uint(int(e1) >> (e10 & 31)) & 31)); break; }
      [branch] if (uniforms[0].z < (u * 3531478533u)) { e10 ^= array[uint(min(int(b), int(e5))) & 3]; return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default: {
      [branch] if (((u ^ texels.Load(int3(uniforms[2].z & 7, uniforms[3].z & 7, 0)).x) & 1) == 0) { break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        e4 ^= array[(v - 4048771031u) & 3];
      } }
      break;
    }
    case 7: {
      v ^= v;
      break;
    }
    }
  } }
  e1 += ((v + v) % (e7 | 2));
  { precise uint t = (uint(abs(int((d / (e16 | 1)))))); b = t; }
  array[array[d & 3] & 3] = ((firstbithigh(u)) + array[u & 3]);
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      c ^= ((e0 | 2u) + (-e19));
    } }
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
