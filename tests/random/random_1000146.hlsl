cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u ^= v;
  [branch] if ((v | uniforms[0].z) >= (~v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (v < (uniforms[0].z | u)) {
    [branch] if (uint(int(image.SampleLevel(nearest, (float2(a & 7, a & 7) + 0.5) / 8.0, 0).z)) < uint(min(int(b), int(4294967295u)))) {
      d += u;
      { precise uint t = uint(int(image.SampleLevel(nearest, (float2(d & 7, (d << (c & 31)) & 7) + 0.5) / 8.0, 0).x)); c = t; }
    } else {
      [branch] if ((b << (2583392666u & 31)) < b) {
        d = min((id < uniforms[1].z ? a : b), 2054572049u);
      } else {
        b += texels.Load(int3((reversebits(a)) & 7, (d / (id | 1)) & 7, 0)).w;
        { precise uint t = a; a ^= t; }
        array[array[v & 3] & 3] = ((id * b) / ((-c) | 1));
      }
      [branch] if (int((b + a)) >= int((firstbitlow(a)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b ^= (array[c & 3] / ((id ^ 3242263914u) | 1));
      [branch] if (((id ^ (a < a ? b : uniforms[1].z)) & 1) == 0) {
        c += (uint(int(d) >> (641u & 31)) + 1956122751u);
        a += (texels.Load(int3(uniforms[0].z & 7, c & 7, 0)).w ^ uint(int(b) >> (id & 31)));
        { precise uint t = id; c ^= t; }
        { precise uint t = c; d += t; }
      }
    }
    [branch] if (int(uint(max(int(u), int(uniforms[0].z)))) < int(v)) {
      [forcecase] switch ((id < id ? c : id) & 7) {
      case 6: {
        { precise uint t = (u >> (2u & 31)); b ^= t; }
        break;
      }
      case 3:
      case 5: {
        array[texels.Load(int3(id & 7, id & 7, 0)).w & 3] = uint(min(int((int(v) < int(a) ? a : c)), int((c * d))));
        array[a & 3] = (max(b, d) >> ((uniforms[2].z ^ 3470121198u) & 31));
        break;
      }
      case 1: {
        { precise uint t = min(array[b & 3], b); d = t; }
        b = (c | (a + 5u));
        break;
      }
      default:
      case 4: {
        c = v;
        { precise uint t = (id >= b ? c : uint(int(c) >> (1028196139u & 31))); d += t; }
        break;
      }
      }
      b ^= (reversebits(u));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d = a;
      } }
    } else {
      { uint t = c; c = d; d = t; }
    }
  }
  c += uint(max(int(d), int((uint(abs(int(c)))))));
  [forcecase] switch (u & 7) {
  case 5: {
    [branch] if ((((uint(abs(int(c)))) ^ uint(int(b) >> (d & 31))) & 1) == 0) {
      [branch] if (int(d) < int(uint(max(int(a), int(c))))) {
        array[a & 3] = b;
        { precise uint t = (int((b - c)) >= int((c + d)) ? (2.5e9 > asfloat(v) ? id : 242089025u) : (d * d)); d ^= t; }
        b += id;
      }
      c ^= a;
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a = (uint(int(d) >> (d & 31)) * (firstbitlow(d)));
        { precise uint t = u; a += t; }
        array[(uniforms[1].z * id) & 3] = (array[b & 3] - 1164129187u);
      } }
    } else {
      [forcecase] switch ((v * v) & 7) {
      case 0:
      case 1: {
        { uint t = b; b = a; a = t; }
        d = ((-d) & (firstbitlow(d)));
        break;
      }
      case 5: {
        { uint t = d; d = b; b = t; }
        break;
      }
      default: {
        { precise uint t = v; a = t; }
        array[(d ^ 1u) & 3] = ((countbits(b)) & (b >> (2626409976u & 31)));
        break;
      }
      }
      [branch] if ((v & 3) != (u & 3)) {
        u += ((uniforms[2].z >> (2380667206u & 31)) ^ 3681885623u);
        c ^= a;
      } else {
        [branch] if (int(array[u & 3]) >= int((d / (uniforms[3].z | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += (firstbithigh((a | d)));
        { precise uint t = min((asfloat(a) < float(int(c)) ? c : 1546106996u), 4294967280u); b += t; }
      }
      { uint t = a; a = c; c = t; }
      array[uniforms[b & 3].w & 3] = (min(uniforms[2].z, 2913228285u) >> (4294967295u & 31));
    }
    [branch] if ((u & 3) != (uniforms[u & 3].w & 3)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = (reversebits((firstbitlow(d)))); b = t; }
        array[(b - c) & 3] = uint(int(d) >> (uniforms[b & 3].w & 31));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((c + id) >= (d * 7u)) { break; }
        a += array[(c + a) & 3];
        d = uint(max(int(a), int(array[a & 3])));
        { uint t = d; d = b; b = t; }
      } }
    }
    break;
  }
  case 1: {
    { precise uint t = ((b ^ b) >> (a & 31)); c = t; }
    break;
  }
  }
  [branch] if (int(b) < int((d / (1974267750u | 1)))) {
    u ^= (firstbithigh((u / (uniforms[2].z | 1))));
    [branch] if (int(uniforms[2].z) >= int((u / (uniforms[2].z | 1)))) {
      a = b;
      c += min((countbits(a)), 64u);
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
