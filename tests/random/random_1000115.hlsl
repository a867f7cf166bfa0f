cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (array[id & 3] & 7) {
  case 4: {
    { uint t = a; a = b; b = t; }
    a += a;
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((id & 7) < 5) {
        [branch] if (texels.Load(int3(uniforms[2].z & 7, v & 7, 0)).x < (u >= uniforms[0].z ? u : uniforms[2].z)) { discard; }
      }
    } }
    break;
  }
  case 6: {
    u = (countbits((v % (uniforms[3].z | 2))));
    [branch] if ((id & 7) < 1) { d += (((id & 7) < 4 ? a : d) >> (2039772813u & 31)); discard; }
    break;
  }
  case 3: {
    d = (((uint(min(int(id), int(2767884409u))) ^ (c & 32u)) & 1) == 0 ? d : uint(min(int(b), int(u))));
    d += uint(min(int((b % (2147483647u | 2))), int((d < u ? id : uniforms[1].z))));
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((uniforms[0].z * 1201409408u) & 3) != ((v % (v | 2)) & 3)) { break; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { uint t = a; a = b; b = t; }
        [branch] if (((~u) & 3) != ((v - i1) & 3)) { continue; }
        [branch] if ((u < u ? i0 : u) < (i0 * i0)) { a += ((min(a, u) & 3) != ((firstbithigh(d)) & 3) ? max(id, 2617622220u) : v); continue; }
        c ^= i0;
      } }
    } }
    [branch] if (int((int(c) < int(a) ? d : id)) >= int((~uniforms[2].z))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v = uniforms[(v * uniforms[2].z) & 3].w;
        u ^= (~(i0 % (i0 | 2)));
        a ^= texels.Load(int3(array[d & 3] & 7, (id - c) & 7, 0)).w;
      } }
      u = ((u - v) >> (4294967295u & 31));
      [branch] if ((((uint(abs(int(v)))) ^ (u < uniforms[1].z ? u : uniforms[0].z)) & 1) == 0) {
        b ^= array[a & 3];
      } else {
        array[d & 3] = (uniforms[c & 3].w | (b * 4294967295u));
        u += ((uniforms[1].z ^ 5u) | (v ^ 976342234u));
      }
      d = (max(a, 0u) + 0u);
    }
    break;
  }
  default: {
    b = ((a / (b | 1)) < (d >= c ? uniforms[1].z : d) ? uint(int(a) >> (id & 31)) : (d & b));
    [forcecase] switch ((countbits(u)) & 7) {
    case 6: {
      [branch] if ((((id & 3) != (a & 3) ? id : d) & 3) != (c & 3)) {
        u ^= (uint(min(int(u), int(v))) / ((reversebits(u)) | 1));
      }
      d ^= c;
      break;
    }
    case 5:
    case 7:
    case 1: {
      c ^= c;
      d = uint(int(image.SampleLevel(nearest, (float2(uint(int(d) >> (b & 31)) & 7, texels.Load(int3(b & 7, id & 7, 0)).y & 7) + 0.5) / 8.0, 0).z));
      break;
    }
    case 2: {
      [branch] if ((((b & 3) != (v & 3) ? v : c) & 3) != ((-u) & 3)) {
        a = ((a >> (id & 31)) >> ((b + 1382927129u) & 31));
      }
      break;
    }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 5) {
      [branch] if (int((c << (a & 31))) < int((id << (uniforms[2].z & 31)))) { break; }
      [branch] if ((uniforms[c & 3].w & 3) != ((a >= d ? i0 : c) & 3)) { a = d; break; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[b & 3] = (uint(int(image.SampleLevel(nearest, (float2(b & 7, d & 7) + 0.5) / 8.0, 0).x)) ^ 2453403557u);
        d ^= ((i1 * u) | (a >= i1 ? c : c));
        [branch] if (b >= uint(max(int(id), int(id)))) { continue; }
      } }
    }
    v ^= uint(int((firstbithigh(u))) >> (3453241050u & 31));
    [forcecase] switch ((((d ^ b) & 1) == 0 ? a : d) & 7) {
    default:
    case 0: {
      a ^= uniforms[(a >> (c & 31)) & 3].w;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((uint(min(int(d), int(id))) & 3) != ((d << (id & 31)) & 3)) { b = uint(max(int(u), int(16777215u))); continue; }
        [branch] if (int((v & 65u)) >= int(v)) { break; }
        c += ((countbits(d)) & max(b, i0));
      } }
      break;
    }
    case 2: {
      { uint t = d; d = c; c = t; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b ^= uint(int(image.SampleLevel(nearest, (float2((c % (0u | 2)) & 7, a & 7) + 0.5) / 8.0, 0).z));
      } }
      break;
    }
    case 3: {
      v = (uniforms[0].z << ((u << (3159190667u & 31)) & 31));
      break;
    }
    case 1: {
      [branch] if (int((-uniforms[3].z)) >= int(uniforms[i0 & 3].w)) {
        a = (firstbithigh((~uniforms[0].z)));
        b = (-array[b & 3]);
      } else {
        a ^= (reversebits((countbits(uniforms[2].z))));
        u ^= ((uniforms[2].z * 16777215u) ^ 2347571597u);
        [branch] if (int(uniforms[u & 3].w) < int(v)) { break; }
      }
      break;
    }
    }
    [branch] if (((uint(max(int(d), int(a))) ^ min(a, b)) & 1) == 0) { continue; }
  } }
  u ^= uniforms[v & 3].w;
  [branch] if (int((reversebits(v))) < int((v - v))) { u ^= max(uniforms[u & 3].w, 418186086u); discard; }
  a = uint(int(image.SampleLevel(nearest, (float2(uint(min(int(a), int(a))) & 7, (firstbithigh(u)) & 7) + 0.5) / 8.0, 0).y));
  { uint t = c; c = a; a = t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (int((i0 >> (2697666925u & 31))) < int(uint(max(int(i0), int(4294967280u))))) { c ^= d; break; }
      [branch] if ((uniforms[1].z + id) < uint(min(int(b), int(id)))) { continue; }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 1) {
    [branch] if (((countbits(id)) & 3) != ((id ^ id) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    c += (c * uint(int(image.SampleLevel(nearest, (float2(id & 7, b & 7) + 0.5) / 8.0, 0).w)));
    d = array[id & 3];
  }
  d = id;
  c ^= u;
  d += a;
  [branch] if ((countbits(uniforms[2].z)) >= uniforms[uniforms[2].z & 3].w) {
    c = uniforms[(((id ^ a) & 1) == 0 ? b : a) & 3].w;
    a ^= (b / (((b & 3) != (c & 3) ? d : c) | 1));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v = (uint(min(int(uniforms[0].z), int(3875170679u))) / ((i0 & u) | 1));
    } }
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
