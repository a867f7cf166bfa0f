// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(c - id) & 3] = (uint(int(image.SampleLevel(nearest, (float2(b & 7, a & 7) + 0.5) / 8.0, 0).x)) | uint(min(int(u), int(4190674212u))));
  a ^= uint(int((d << (2278470511u & 31))) >> (4294967280u & 31));
  c = min(c, 1152058286u);
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      b += uint(int((countbits(a))) >> (uint(min(int(a), int(id))) & 31));
    } }
    b = uint(min(int((d | u)), int(max(u, a))));
    [branch] if ((id & 7) < 4) { break; }
  } }
  c = uint(int((d & c)) >> (641u & 31));
  { uint t = b; b = c; c = t; }
  [branch] if ((((d & 2147483648u) ^ (uint(abs(int(v))))) & 1) == 0) {
    [branch] if (int((v / (u | 1))) < int(uniforms[v & 3].w)) {
      d = array[(-c) & 3];
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((uniforms[v & 3].w & 3) != ((uniforms[1].z >> (32u & 31)) & 3)) { u ^= ((u | u) ^ 807781059u); continue; }
      } }
    } else {
      [branch] if ((((b * a) ^ (d - d)) & 1) == 0) {
        v = (~(u >= u ? v : uniforms[2].z));
      } else {
        array[uint(int(a) >> (u & 31)) & 3] = (firstbithigh((d ^ a)));
        a += (v >= d ? (reversebits(c)) : (c ^ c));
        v ^= min((uniforms[1].z + 5u), 1360209789u);
      }
      [branch] if (int((u >> (v & 31))) < int((uniforms[0].z - 2075333770u))) { discard; }
      a += a;
    }
  } else {
    b ^= uint(int(uniforms[a & 3].w) >> (255u & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += uint(int((-d)) >> ((reversebits(id)) & 31));
  [branch] if (int(uint(min(int(d), int(id)))) >= int(uint(max(int(id), int(b))))) {
    c ^= array[texels.Load(int3(a & 7, u & 7, 0)).z & 3];
    array[uint(int(b) >> (a & 31)) & 3] = uint(min(int((a / (b | 1))), int((d ^ b))));
    c += uint(int((int(d) >= int(c) ? u : uniforms[3].z)) >> (v & 31));
  }
  { uint t = c; c = a; a = t; }
  [forcecase] switch ((firstbitlow(id)) & 7) {
  case 0: {
    { uint t = b; b = c; c = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v += (reversebits(uint(int(v) >> (uniforms[0].z & 31))));
      } }
      [branch] if ((id & 7) < 1) {
        b ^= array[array[b & 3] & 3];
      } else {
        [branch] if ((id & 7) < 1) { c ^= uint(int(image.SampleLevel(nearest, (float2(id & 7, (d >> (d & 31)) & 7) + 0.5) / 8.0, 0).z)); break; }
      }
      v += uint(max(int((int(v) >= int(u) ? uniforms[2].z : u)), int(5u)));
    } }
    break;
  }
  case 7: {
    b += ((reversebits(d)) + 3234277600u);
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c += (firstbitlow((b * a)));
      [branch] if ((b * b) >= uint(max(int(id), int(a)))) { v += (uint(int(uniforms[0].z) >> (v & 31)) & 3604668573u); continue; }
      [branch] if (int(max(a, d)) < int((d >> (a & 31)))) { continue; }
      v ^= v;
    } }
    break;
  }
  default: {
    b ^= min((b >= u ? d : c), ((id & 7) < 1 ? d : d));
    break;
  }
  case 6: {
    u ^= max(uniforms[uniforms[3].z & 3].w, (v & u));
    break;
  }
  case 4: {
    [forcecase] switch (uniforms[a & 3].w & 7) {
    case 4: {
      d = ((((id % (v | 2)) ^ array[a & 3]) & 1) == 0 ? v : d);
      [branch] if (((array[id & 3] ^ (int(id) < int(c) ? c : c)) & 1) == 0) { c = array[(uniforms[2].z - id) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 6: {
      b = (d ^ 1u);
      break;
    }
    case 5: {
      c += ((id & 7) < 3 ? (int(a) < int(d) ? uniforms[0].z : id) : d);
      break;
    }
    }
    break;
  }
  }
  v ^= ((uniforms[0].z * uniforms[1].z) + (~u));
  u = (int(uniforms[u & 3].w) < int((-uniforms[1].z)) ? (int(uniforms[2].z) < int(uniforms[3].z) ? v : uniforms[2].z) : (v >= u ? uniforms[2].z : u));
  array[(c ^ c) & 3] = (min(v, v) | uint(min(int(uniforms[2].z), int(a))));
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
