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
  e11 += e7;
  v = ((v < v ? u : v) / (2649842259u | 1));
  array[d & 3] = ((e6 ^ 5u) - (e3 * 3u));
  { uint t = e9; e9 = e13; e13 = t; }
  { uint t = d; d = e7; e7 = t; }
  [branch] if ((id & 7) < 4) {
    { uint t = b; b = e13; e13 = t; }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    e2 += max(array[a & 3], 1407102788u);
  } }
  v = uniforms[uniforms[1].z & 3].w;
  [forcecase] switch (uint(int(e2) >> (e5 & 31)) & 7) {
  default: {
    e3 ^= (b - uint(min(int(e15), int(e4))));
    array[min(e0, u) & 3] = e3;
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch (uniforms[2].z & 7) {
      case 3: {
        u ^= texels.Load(int3(v & 7, (uniforms[1].z << (1762222724u & 31)) & 7, 0)).y;
        e10 = uint(int((e8 + a)) >> ((e12 >> (31u & 31)) & 31));
        break;
      }
      case 4: {
        v ^= (reversebits(source[i0 % 42].w));
        break;
      }
      default: {
        [branch] if (uint(int(image.SampleLevel(nearest, (float2(e4 & 7, a & 7) + 0.5) / 8.0, 0).z)) >= (((e5 ^ uniforms[0].z) & 1) == 0 ? uniforms[3].z : e2)) { e5 = (-source[v % 42].x); break; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        d = e7;
        e12 ^= uint(int(image.SampleLevel(nearest, (float2((int(e0) < int(e14) ? a : a) & 7, u & 7) + 0.5) / 8.0, 0).w));
        e1 += uint(int(image.SampleLevel(nearest, (float2((uniforms[1].z | 2932861201u) & 7, (e3 - e16) & 7) + 0.5) / 8.0, 0).x));
      } }
      [branch] if ((((v >> (i0 & 31)) ^ (i0 < uniforms[2].z ? uniforms[3].z : i0)) & 1) == 0) {
        v = uint(min(int(v), int(31u)));
      } else {
        v += uniforms[(uniforms[0].z >= u ? u : uniforms[2].z) & 3].w;
        array[array[e18 & 3] & 3] = e7;
        e12 = e9;
        v ^= (uint(max(int(u), int(978100319u))) + typed[i0 & 63]);
      }
      [branch] if ((texels.Load(int3(v & 7, v & 7, 0)).x & 3) != (i0 & 3)) {
        [branch] if ((b - 2431288603u) >= uint(int(e5) >> (e15 & 31))) { v ^= (countbits((i0 >> (1878441302u & 31)))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e6 = uint(max(int(e5), int(d)));
        v ^= max(uniforms[2].z, v);
      }
    } }
    break;
  }
  case 6: {
    u += min((uniforms[0].z - 4294967295u), v);
    break;
  }
  case 0:
  case 7: {
    [branch] if ((u % (419631436u | 2)) < v) {
      [branch] if (int(array[e19 & 3]) >= int(uint(min(int(v), int(4009267247u))))) { discard; }
    } else {
      e3 ^= uniforms[0].z;
      { uint old; InterlockedAdd(slots[id], c, old); c ^= old; }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c ^= source[(id + e18) % 42].x;
        e1 = ((countbits(e3)) >> (0u & 31));
      } }
      e3 += source[(e16 ^ e11) % 42].x;
    }
    e12 = max(e5, min(e0, e9));
    break;
  }
  }
  u = ((v * 31u) + (uniforms[1].z - v));
  e6 = (~e1);
  u = uniforms[v & 3].w;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (uint(min(int(e11), int(e2))) >= uint(max(int(e3), int(i0)))) { continue; }
    [forcecase] switch ((e4 ^ 772425481u) & 7) {
    case 5: {
      [branch] if ((((i0 - 1200421253u) ^ min(i0, uniforms[0].z)) & 1) == 0) { break; }
      break;
    }
    default:
    case 7: {
      e13 += ((e3 / (4294967295u | 1)) / (typed[id & 63] | 1));
      break;
    }
    case 1: {
      u = ((uniforms[3].z * 641u) / (774174755u | 1));
      break;
    }
    case 0: {
      a += (((id & 7) < 6 ? e6 : e4) >> (1189917315u & 31));
      break;
    }
    case 2: {
      u += uniforms[2].z;
      break;
    }
    }
    [branch] if (int(min(i0, i0)) < int(uniforms[uniforms[1].z & 3].w)) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if (((e16 + e10) & 3) != ((v + e12) & 3)) { e15 += array[uint(int(d) >> (c & 31)) & 3]; break; }
      } }
      { uint t = e14; e14 = e15; e15 = t; }
      [branch] if ((e4 * u) < min(e14, e0)) { continue; }
      [branch] if (int(max(i0, 1603298466u)) < int((i0 ^ 162416472u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } }
  b += ((a % (e19 | 2)) * (int(b) < int(id) ? e9 : e1));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
