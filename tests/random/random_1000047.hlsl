cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((-c) < id) { a ^= (~(id | d)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    a ^= uint(int((d << (2278470511u & 31))) >> (4294967280u & 31));
  } }
  c = min(c, 1152058286u);
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      b += uint(int((countbits(a))) >> (uint(min(int(a), int(id))) & 31));
    } }
    b = uint(min(int((d | u)), int(max(u, a))));
    [branch] if ((id & 7) < 4) { break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[b & 3] = (uint(abs(int(array[u & 3]))));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    u ^= ((v >> (19934377u & 31)) + (v | u));
  } }
  a += (int(d) < int(array[id & 3]) ? (b << (d & 31)) : array[a & 3]);
  array[(~d) & 3] = ((id | c) ^ v);
  [branch] if ((~u) < (v >= uniforms[2].z ? u : u)) {
    v += u;
    [branch] if (int(min(a, 959759976u)) >= int((a | id))) {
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
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { uint t = c; c = d; d = t; }
        a ^= d;
        [branch] if (c >= max(uniforms[1].z, b)) { break; }
        c ^= ((b & id) >= (firstbitlow(id)) ? a : v);
      } }
    } }
    [branch] if ((-id) >= uint(min(int(a), int(2147483647u)))) {
      a = uint(int((countbits(d))) >> ((a | a) & 31));
      [forcecase] switch (u & 7) {
      case 0:
      case 3: {
        a = a;
        break;
      }
      case 4:
      case 5: {
        c = array[(uniforms[2].z - id) & 3];
        break;
      }
      case 1: {
        c ^= id;
        break;
      }
      }
      c ^= uint(max(int(c), int(3u)));
      v += (-uint(int(u) >> (255u & 31)));
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        array[(a + id) & 3] = ((uniforms[3].z ^ u) + 2497085823u);
      } }
      d += id;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[(-d) & 3] = uint(int(image.SampleLevel(nearest, (float2(array[i0 & 3] & 7, uint(int(b) >> (i0 & 31)) & 7) + 0.5) / 8.0, 0).z));
        d ^= d;
      } }
    }
  }
  [branch] if (int((b * c)) >= int(uint(min(int(c), int(65535u))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch ((countbits(b)) & 7) {
  case 7: {
    v ^= uniforms[uniforms[2].z & 3].w;
    break;
  }
  case 2: {
    [branch] if (int(b) < int(c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  default:
  case 0: {
    c += array[((id & 7) < 4 ? d : id) & 3];
    break;
  }
  case 6: {
    array[(id | 7u) & 3] = ((b ^ a) / (u | 1));
    break;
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
