cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = (max(a, 2656429156u) << ((((a ^ a) & 1) == 0 ? d : id) & 31));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((((-uniforms[1].z) ^ c) & 1) == 0) { u += v; continue; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int((d ^ 2u)) >= int((d + uniforms[2].z))) {
        b += uint(int((id ^ 1203015539u)) >> (1845936701u & 31));
      } else {
        d += ((a ^ d) % (b | 2));
        { uint t = c; c = a; a = t; }
      }
      [branch] if ((uniforms[3].z & 3) != (uint(min(int(v), int(u))) & 3)) { b = ((id ^ b) & 3959544012u); continue; }
    } }
    [branch] if (int((v << (v & 31))) < int((firstbithigh(uniforms[2].z)))) { { uint t = b; b = a; a = t; } discard; }
  } }
  [branch] if ((d & 3) != (min(b, 5u) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch ((((uniforms[2].z ^ v) & 1) == 0 ? v : v) & 7) {
      default: {
        a = ((firstbitlow(c)) ^ (a ^ id));
        break;
      }
      case 1: {
        b ^= (b & (i0 | d));
        break;
      }
      case 2: {
        [branch] if (int(id) >= int((a % (3119033705u | 2)))) { v ^= min(uint(int(uniforms[1].z) >> (i0 & 31)), i0); break; }
        [branch] if ((v & 3) != (uniforms[i0 & 3].w & 3)) { break; }
        break;
      }
      case 3: {
        [branch] if ((((c & 1983975102u) ^ a) & 1) == 0) { discard; }
        c += (a % (2147483647u | 2));
        break;
      }
      }
    } }
    v ^= v;
    [branch] if (((u % (1691471404u | 2)) & 3) != ((v - 7u) & 3)) {
      a = id;
      array[max(id, uniforms[2].z) & 3] = ((id | id) | 1u);
      u ^= (uniforms[2].z < v ? (u * 3940469000u) : (uniforms[3].z >> (1697730496u & 31)));
      [forcecase] switch ((uniforms[2].z | 3730852665u) & 7) {
      case 3: {
        d = (v << (uint(int(image.SampleLevel(nearest, (float2(a & 7, a & 7) + 0.5) / 8.0, 0).w)) & 31));
        break;
      }
      case 1:
      case 5: {
        [branch] if (((uint(max(int(a), int(c))) ^ (a << (1065046934u & 31))) & 1) == 0) { c ^= ((d + b) >= uint(max(int(v), int(uniforms[3].z))) ? (id & d) : (a % (4294967295u | 2))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } else {
      u += uniforms[1].z;
      a = (reversebits(b));
      v += uniforms[0].z;
      b += (int(uint(max(int(v), int(31u)))) >= int(array[a & 3]) ? max(d, v) : uint(int(id) >> (b & 31)));
    }
    a += texels.Load(int3(min(d, u) & 7, u & 7, 0)).y;
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u += ((v * i0) & 3607267795u);
    } }
    v = uniforms[(firstbitlow(v)) & 3].w;
    [branch] if ((u << (v & 31)) >= v) {
      array[(id & d) & 3] = uniforms[2].z;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u += uniforms[(i0 / (2792060060u | 1)) & 3].w;
        c += max(uint(min(int(d), int(c))), uint(max(int(id), int(2558550702u))));
        { uint t = c; c = b; b = t; }
      } }
      array[(firstbithigh(a)) & 3] = (v & 841943122u);
      d ^= ((b >> (d & 31)) >= (c >> (a & 31)) ? a : array[id & 3]);
    }
  }
  u += uint(min(int(u), int(7u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
