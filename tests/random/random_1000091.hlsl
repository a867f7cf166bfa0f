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
  [branch] if ((u << (1787763256u & 31)) >= texels.Load(int3(v & 7, u & 7, 0)).w) {
    v ^= uniforms[2].z;
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      b = min(uint(int(image.SampleLevel(nearest, (float2(id & 7, id & 7) + 0.5) / 8.0, 0).z)), c);
      [branch] if (((array[d & 3] ^ max(uniforms[1].z, d)) & 1) == 0) { break; }
    } }
  }
  u ^= texels.Load(int3((v << (u & 31)) & 7, u & 7, 0)).y;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((((d + 64u) ^ (d + uniforms[3].z)) & 1) == 0) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (int((~u)) >= int((i1 & v))) { u = u; continue; }
      [branch] if ((d & 3) != ((int(d) >= int(b) ? a : v) & 3)) { c = (~(d * a)); break; }
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        array[(d >= c ? c : d) & 3] = uint(max(int(c), int((i2 / (id | 1)))));
        a ^= max(array[c & 3], 2147483647u);
        [branch] if (int(uniforms[3].z) < int((uniforms[2].z < i0 ? u : i1))) { break; }
        a ^= uint(int((int(a) < int(b) ? v : b)) >> ((firstbithigh(b)) & 31));
      } }
    } }
    [branch] if (int(id) >= int(uint(int(i0) >> (a & 31)))) {
      [branch] if ((id & 7) < 4) { continue; }
    } else {
      b += (c >> (31u & 31));
      [branch] if (int((uniforms[1].z % (uniforms[2].z | 2))) < int(texels.Load(int3(u & 7, u & 7, 0)).z)) { break; }
      [branch] if ((((int(d) >= int(b) ? a : b) ^ a) & 1) == 0) {
        b += (~(uniforms[3].z ^ 4294967295u));
        v ^= ((u >= u ? uniforms[2].z : i0) << ((~uniforms[3].z) & 31));
        [branch] if (int(uint(int(uniforms[0].z) >> (a & 31))) < int((d / (829426522u | 1)))) { break; }
        [branch] if (((i0 & v) & 3) != ((u - u) & 3)) { d ^= (uniforms[i0 & 3].w & 2686534755u); break; }
      }
      [branch] if ((~i0) >= uint(int(image.SampleLevel(nearest, (float2(u & 7, v & 7) + 0.5) / 8.0, 0).z))) { v = ((uniforms[3].z % (v | 2)) % (uint(max(int(uniforms[0].z), int(u))) | 2)); break; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (uint(max(int(u), int(c))) & 7) {
  case 0: {
    b += c;
    { uint t = d; d = b; b = t; }
    break;
  }
  case 2: {
    c = c;
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((uint(min(int(a), int(id))) ^ (a ^ id)) & 1) == 0) {
        [branch] if ((id * 3310450866u) >= uniforms[2].z) { v = ((u % (i0 | 2)) ^ 556341829u); continue; }
        a ^= ((((b ^ a) ^ id) & 1) == 0 ? d : uint(min(int(b), int(1128285896u))));
      } else {
        [branch] if (int(((d & 3) != (b & 3) ? i0 : id)) < int((~d))) { array[texels.Load(int3(a & 7, c & 7, 0)).x & 3] = c; continue; }
      }
      a += (uint(min(int(id), int(a))) % ((int(d) >= int(b) ? c : c) | 2));
      [branch] if (u < c) { u += uint(int(image.SampleLevel(nearest, (float2(uniforms[uniforms[3].z & 3].w & 7, u & 7) + 0.5) / 8.0, 0).x)); continue; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v ^= i0;
        [branch] if (((uint(max(int(u), int(u))) ^ v) & 1) == 0) { break; }
        d = (((id ^ 5u) & 3) != (min(i1, i0) & 3) ? array[a & 3] : (id << (a & 31)));
        [branch] if (a >= (a - 3347387566u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((uint(abs(int(d)))) < (c * 840792588u)) {
        [branch] if (uint(max(int(uniforms[1].z), int(2147483647u))) < (c << (u & 31))) { a += ((c - 3173787194u) * (~a)); break; }
      }
      c ^= (countbits(texels.Load(int3(v & 7, d & 7, 0)).w));
      array[(b >> (d & 31)) & 3] = uint(min(int((-b)), int((id / (v | 1)))));
      v += uniforms[2].z;
    } }
    break;
  }
  case 1: {
    v += texels.Load(int3(max(u, v) & 7, (u % (64u | 2)) & 7, 0)).w;
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (max(id, 1703281138u) >= d) { break; }
      [branch] if (b < min(b, 457078838u)) { c ^= ((-a) / ((~c) | 1)); continue; }
    } }
    break;
  }
  }
  { uint t = a; a = b; b = t; }
  u += ((u & 3) != ((int(v) < int(uniforms[2].z) ? u : v) & 3) ? (uniforms[1].z ^ v) : (uniforms[3].z / (uniforms[3].z | 1)));
  [forcecase] switch ((v << (32u & 31)) & 7) {
  case 6: {
    u += ((((u ^ uniforms[0].z) & 1) == 0 ? v : uniforms[1].z) >= uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).y)) ? (u | uniforms[0].z) : (v % (3420876743u | 2)));
    break;
  }
  case 0: {
    b = b;
    break;
  }
  case 4: {
    [branch] if ((a & 0u) >= id) {
      [branch] if (((c % (d | 2)) & 3) != ((b | c) & 3)) {
        array[(id / (c | 1)) & 3] = (c >> (array[c & 3] & 31));
        u ^= uint(int(image.SampleLevel(nearest, (float2(uint(int(uniforms[2].z) >> (32u & 31)) & 7, (u / (3963836631u | 1)) & 7) + 0.5) / 8.0, 0).y));
      } else {
        d += (array[b & 3] | 16777215u);
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u = (texels.Load(int3(uniforms[1].z & 7, uniforms[0].z & 7, 0)).w + (i0 | v));
        v = u;
      } }
    }
    break;
  }
  }
  v += (((v ^ 32u) & 3) != (min(v, u) & 3) ? (v / (u | 1)) : uint(min(int(u), int(16u))));
  array[a & 3] = (d & 31u);
  a += min((b ^ 1u), 16777215u);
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
