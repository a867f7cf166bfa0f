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
  d = ((b / (d | 1)) << (287329520u & 31));
  [branch] if (int(b) >= int((c % (377159580u | 2)))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      b = min(uint(int(image.SampleLevel(nearest, (float2(id & 7, id & 7) + 0.5) / 8.0, 0).z)), c);
      [branch] if (((array[d & 3] ^ max(uniforms[1].z, d)) & 1) == 0) { break; }
    } }
  } else {
    [branch] if ((uint(min(int(id), int(3523064358u))) & 3) != (uniforms[v & 3].w & 3)) { b = ((b ^ 4294967280u) << (((id & 7) < 6 ? id : b) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u += ((((v ^ u) & 1) == 0 ? u : u) < v ? v : min(u, v));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((id & 7) < 6 ? u : uniforms[1].z) < (firstbithigh(d))) {
        v += u;
        [branch] if ((uint(min(int(v), int(i0))) & 3) != (texels.Load(int3(v & 7, i0 & 7, 0)).x & 3)) { { uint t = a; a = d; d = t; } continue; }
      }
      [forcecase] switch (uint(max(int(c), int(b))) & 7) {
      case 3:
      case 7: {
        c ^= c;
        break;
      }
      case 0: {
        [branch] if ((((firstbithigh(c)) ^ array[uniforms[1].z & 3]) & 1) == 0) { u += uniforms[3].z; discard; }
        a ^= uint(int((int(a) < int(b) ? v : b)) >> ((firstbithigh(b)) & 31));
        break;
      }
      default: {
        array[(id + 2147483647u) & 3] = (min(u, d) - (b << (2147483647u & 31)));
        [branch] if (int((firstbithigh(uniforms[2].z))) >= int((-d))) { break; }
        break;
      }
      case 2: {
        [branch] if (int(array[d & 3]) >= int((countbits(a)))) { v = i0; discard; }
        a += b;
        break;
      }
      }
    } }
    { uint t = d; d = b; b = t; }
  }
  v = ((uniforms[0].z >> (v & 31)) >> (3070947834u & 31));
  d += b;
  [branch] if (int(c) >= int(uint(min(int(d), int(d))))) {
    c += uint(int(texels.Load(int3(d & 7, u & 7, 0)).z) >> (c & 31));
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((u & 3) != ((int(i0) >= int(uniforms[1].z) ? uniforms[1].z : u) & 3)) { a += (firstbithigh((b | 3u))); continue; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        array[(i1 / (id | 1)) & 3] = ((i0 | u) * (c - d));
        v ^= i0;
        c = ((b | 837262744u) ^ 1119359237u);
        [branch] if ((i0 ^ 64u) >= i0) { continue; }
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v ^= (firstbithigh(((u & 3) != (u & 3) ? i0 : v)));
        b = uint(int(image.SampleLevel(nearest, (float2((b * 2255454883u) & 7, uint(max(int(v), int(b))) & 7) + 0.5) / 8.0, 0).z));
      } }
    } }
    b += ((v | 1415087237u) / (texels.Load(int3(id & 7, d & 7, 0)).y | 1));
  }
  u = ((uniforms[3].z & 2704794709u) << (u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(c / (v | 1)) & 3] = c;
  a = ((id & 7) < 3 ? (b ^ 16777215u) : uniforms[u & 3].w);
  u ^= min((~v), (v / (u | 1)));
  [branch] if (int((u << (v & 31))) < int((-v))) {
    [branch] if (((countbits(d)) & 3) != (array[a & 3] & 3)) {
      [branch] if ((id & 7) < 1) {
        c += v;
      } else {
        c += uint(min(int(max(c, b)), int((a | a))));
      }
      u += (u < (uint(abs(int(u)))) ? (int(v) < int(u) ? uniforms[0].z : uniforms[1].z) : (uniforms[2].z & uniforms[1].z));
      [branch] if (((id ^ (b % (b | 2))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b = (uint(max(int(a), int(d))) - 1595908959u);
    }
    array[(d / (a | 1)) & 3] = ((c < b ? v : c) | 1322961983u);
    d = (uint(max(int(v), int(2147483647u))) - (c << (uniforms[3].z & 31)));
  } else {
    u ^= uniforms[(uniforms[0].z ^ v) & 3].w;
    d += (int((b >> (d & 31))) < int(uint(min(int(a), int(id)))) ? (u >> (id & 31)) : (~d));
    b += (~(reversebits(d)));
    [branch] if (((uint(int(image.SampleLevel(nearest, (float2(c & 7, c & 7) + 0.5) / 8.0, 0).z)) ^ (a * 3119763554u)) & 1) == 0) { array[(d ^ a) & 3] = (uniforms[c & 3].w | (b * uniforms[0].z)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [branch] if (b < min(b, 457078838u)) {
    [forcecase] switch ((a ^ c) & 7) {
    case 1: {
      [branch] if ((((-u) ^ uniforms[uniforms[3].z & 3].w) & 1) == 0) {
        [branch] if (((a ^ d) & 3) != ((d * 2147483647u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = (uniforms[u & 3].w >> (949116400u & 31));
        v += ((((u ^ uniforms[0].z) & 1) == 0 ? v : uniforms[1].z) * uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).y)));
      }
      b ^= array[uint(int(b) >> (id & 31)) & 3];
      break;
    }
    case 3: {
      b = b;
      break;
    }
    case 6:
    case 5: {
      u = ((u + uniforms[1].z) % (v | 2));
      break;
    }
    case 4: {
      v += uint(int(image.SampleLevel(nearest, (float2((u - uniforms[0].z) & 7, (uniforms[1].z / (v | 1)) & 7) + 0.5) / 8.0, 0).w));
      break;
    }
    default: {
      c += (array[b & 3] - (d + 2147483648u));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((b ^ c) & 1) == 0) { continue; }
      c += (max(b, 3941115697u) >> (31u & 31));
      u = (texels.Load(int3(uniforms[1].z & 7, uniforms[0].z & 7, 0)).w + (i0 | v));
    } }
  }
  d = a;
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
