cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((max(uniforms[0].z, v) & 3) != ((u >> (v & 31)) & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a ^= uint(int((d << (2278470511u & 31))) >> (4294967280u & 31));
      } }
    } }
  } else {
    array[((a & 3) != (id & 3) ? uniforms[2].z : c) & 3] = (uniforms[c & 3].w ^ 3351652504u);
    [forcecase] switch ((a * d) & 7) {
    case 1:
    case 6: {
      u ^= min((u & u), (int(uniforms[3].z) >= int(uniforms[1].z) ? uniforms[0].z : u));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      array[uint(int(image.SampleLevel(nearest, (float2(c & 7, b & 7) + 0.5) / 8.0, 0).w)) & 3] = b;
      [branch] if (int(d) < int(array[id & 3])) { v ^= uint(min(int(uniforms[1].z), int(uint(max(int(u), int(1749669707u)))))); continue; }
    } }
    u += v;
  }
  c = uniforms[1].z;
  d += ((id | c) ^ v);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = (v >> (32u & 31));
  v += uniforms[3].z;
  [branch] if (uniforms[1].z >= uniforms[u & 3].w) {
    [branch] if (int(min(uniforms[0].z, 3747930607u)) >= int((v | uniforms[1].z))) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a ^= c;
        d ^= uint(int((a << (165189344u & 31))) >> (16u & 31));
        u += uint(max(int(uint(max(int(v), int(uniforms[0].z)))), int((int(u) < int(uniforms[3].z) ? uniforms[3].z : uniforms[3].z))));
        c = uniforms[c & 3].w;
      } }
      c ^= (uint(max(int(a), int(3019884407u))) % (5u | 2));
      c = v;
    } else {
      [branch] if (((uint(min(int(u), int(uniforms[0].z))) ^ uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[0].z & 7) + 0.5) / 8.0, 0).y))) & 1) == 0) {
        c += array[(c - uniforms[0].z) & 3];
        c += d;
        v ^= uint(int((uniforms[0].z >> (uniforms[3].z & 31))) >> (3u & 31));
        a = id;
      } else {
        array[c & 3] = u;
        v = texels.Load(int3(v & 7, uniforms[u & 3].w & 7, 0)).y;
      }
      [branch] if (int(array[c & 3]) >= int(d)) { { uint t = b; b = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (uint(int(d) >> (d & 31)) & 7) {
      case 5: {
        a += ((d - d) - (((c ^ id) & 1) == 0 ? uniforms[0].z : d));
        d ^= uint(max(int((firstbitlow(u))), int(3881487782u)));
        break;
      }
      case 0: {
        [branch] if ((id & 7) < 4) { d = (uint(abs(int((a / (a | 1)))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default:
      case 7: {
        u = (firstbitlow((uniforms[1].z * u)));
        [branch] if (int((int(c) >= int(b) ? v : a)) < int(array[a & 3])) { v += ((uniforms[3].z % (65535u | 2)) << (v & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[(d ^ d) & 3] = ((id & u) << (837129874u & 31));
        u ^= (reversebits((v << (u & 31))));
        { uint t = d; d = a; a = t; }
        b ^= (countbits(v));
      } }
    }
    b ^= uint(min(int(uniforms[a & 3].w), int((b % (d | 2)))));
    a += (d >> (a & 31));
  } else {
    c ^= id;
  }
  b += ((d ^ 16777215u) & 16u);
  array[(d & c) & 3] = ((id & 7) < 1 ? max(b, 2053873354u) : (id | 3205746015u));
  [branch] if ((uint(abs(int(d)))) < ((id & 3) != (d & 3) ? id : v)) {
    [branch] if (array[u & 3] >= c) { array[uint(min(int(id), int(5u))) & 3] = ((b & a) | (a & c)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (((array[id & 3] ^ (int(id) < int(c) ? c : c)) & 1) == 0) {
      c = c;
      v += u;
    } else {
      u += (int((u | 2147483647u)) < int(texels.Load(int3(uniforms[0].z & 7, uniforms[1].z & 7, 0)).y) ? texels.Load(int3(u & 7, uniforms[0].z & 7, 0)).y : (u % (255u | 2)));
    }
  } else {
    [branch] if (uint(int(image.SampleLevel(nearest, (float2(b & 7, c & 7) + 0.5) / 8.0, 0).z)) >= max(a, a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch (uint(int(u) >> (v & 31)) & 7) {
    case 3: {
      c = array[c & 3];
      u += v;
      break;
    }
    case 1: {
      v ^= uniforms[uniforms[2].z & 3].w;
      break;
    }
    case 0: {
      [branch] if (int(b) < int(c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 2:
    case 6: {
      u += (int((uniforms[1].z << (2194632363u & 31))) < int((((u ^ uniforms[2].z) & 1) == 0 ? uniforms[0].z : uniforms[1].z)) ? (uniforms[0].z * u) : (u % (uniforms[0].z | 2)));
      [forcecase] switch ((reversebits(uniforms[2].z)) & 7) {
      case 1:
      case 4:
      default:
      case 0: {
        u ^= (uniforms[v & 3].w % (1926713945u | 2));
        break;
      }
      case 3: {
        d = (array[u & 3] | (-u));
        { uint t = a; a = c; c = t; }
        break;
      }
      case 6: {
        a ^= (countbits(d));
        array[max(d, id) & 3] = array[min(a, 65535u) & 3];
        break;
      }
      }
      break;
    }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
