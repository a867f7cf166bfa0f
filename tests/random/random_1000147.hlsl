cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (d < uint(max(int(a), int(d)))) {
    [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[(d * d) & 3] = uint(max(int(texels.Load(int3(b & 7, a & 7, 0)).x), int((id % (b | 2)))));
    v ^= (u & (uniforms[3].z >> (2249017075u & 31)));
  }
  [branch] if (int(v) < int(uniforms[0].z)) {
    [branch] if (int(array[c & 3]) >= int((countbits(id)))) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= max(uniforms[uniforms[1].z & 3].w, 898109667u);
        v = uint(int(uniforms[1].z) >> ((v << (uniforms[0].z & 31)) & 31));
        { uint t = c; c = d; d = t; }
      } }
      v += texels.Load(int3(min(v, 16u) & 7, (firstbitlow(v)) & 7, 0)).w;
    } else {
      [forcecase] switch (uint(int(image.SampleLevel(nearest, (float2(v & 7, id & 7) + 0.5) / 8.0, 0).z)) & 7) {
      case 5: {
        array[max(b, 7179840u) & 3] = min(v, 32u);
        a ^= (max(d, 1363854648u) % ((v ^ c) | 2));
        break;
      }
      case 0: {
        b = b;
        v += (uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).y)) & (u / (472754637u | 1)));
        break;
      }
      default: {
        u ^= ((v & 620351336u) & (int(uniforms[0].z) >= int(v) ? v : uniforms[2].z));
        d ^= d;
        break;
      }
      case 7: {
        a = ((c / (d | 1)) | b);
        break;
      }
      }
    }
    v += ((uint(abs(int(uniforms[1].z)))) / ((uniforms[1].z % (u | 2)) | 1));
    [branch] if (int((a / (1640282914u | 1))) >= int((b - u))) {
      u ^= ((v | 406436070u) % (419239575u | 2));
      [branch] if (((c ^ id) & 3) != (min(a, id) & 3)) {
        v += (uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, uniforms[0].z & 7) + 0.5) / 8.0, 0).w)) - (v & 65u));
        b ^= ((d % (64u | 2)) << (1329051438u & 31));
        d = id;
        v = uniforms[0].z;
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u ^= (int((i0 - u)) < int((firstbithigh(u))) ? u : u);
        u ^= u;
        v += i0;
        [branch] if (d < (a << (b & 31))) { d += id; continue; }
      } }
      [branch] if ((id & 7) < 2) {
        b ^= c;
      }
    }
    { uint t = d; d = b; b = t; }
  } else {
    u += ((int(u) >= int(uniforms[1].z) ? v : uniforms[3].z) | 2386180404u);
    [branch] if (((uniforms[uniforms[3].z & 3].w ^ (v * 2595467327u)) & 1) == 0) {
      [forcecase] switch (array[id & 3] & 7) {
      case 7: {
        u = v;
        break;
      }
      default: {
        d = uniforms[0].z;
        break;
      }
      case 2: {
        b ^= ((id / (7u | 1)) & (b % (65u | 2)));
        d ^= ((c & v) & uint(min(int(id), int(id))));
        break;
      }
      case 4: {
        d = (max(d, id) - uint(int(image.SampleLevel(nearest, (float2(d & 7, v & 7) + 0.5) / 8.0, 0).w)));
        break;
      }
      }
      v = (uint(abs(int((v ^ 65535u)))));
      [branch] if (((id ^ (a % (c | 2))) & 1) == 0) {
        u += (min(u, 2785140484u) & 4200059588u);
        u ^= ((u / (uniforms[0].z | 1)) ^ (v * u));
      } else {
        v = uniforms[0].z;
        d ^= array[b & 3];
      }
      a ^= (uint(abs(int((uniforms[3].z % (332881911u | 2))))));
    }
  }
  a ^= uint(min(int(uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).x))), int(((u & 3) != (a & 3) ? id : b))));
  [branch] if ((a << (641u & 31)) < (firstbithigh(id))) {
    [branch] if ((a + b) < c) {
      u ^= (uniforms[0].z % (2147483647u | 2));
      [branch] if (int(uniforms[0].z) < int(uint(min(int(v), int(1143379449u))))) { b = v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((v & 3) != ((i0 & i0) & 3)) {
        v = uint(int(uint(min(int(u), int(7u)))) >> ((uniforms[2].z ^ 255u) & 31));
      }
      b = c;
    } }
    [branch] if ((id & 7) < 6) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u += uint(int(image.SampleLevel(nearest, (float2(uniforms[uniforms[0].z & 3].w & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).w));
      } }
      c = ((max(c, b) & 3) != ((b / (3010630553u | 1)) & 3) ? (~id) : id);
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 3) { break; }
        c = (b & 2074110791u);
      } }
      d = uint(max(int((firstbithigh(a))), int(uint(int(a) >> (d & 31)))));
    } else {
      d ^= (max(a, c) >> (1104657787u & 31));
      a += (uint(abs(int((countbits(uniforms[2].z))))));
      [branch] if (int(uint(max(int(b), int(2504634278u)))) < int(((id & 7) < 3 ? d : id))) {
        c = d;
        u = (firstbithigh((uniforms[2].z + v)));
        c += uint(max(int(c), int((c ^ a))));
      } else {
        a ^= ((a + 1657191027u) < (a - a) ? (reversebits(u)) : min(b, c));
        a += array[(c & b) & 3];
        v += ((v % (v | 2)) + u);
        v = uniforms[0].z;
      }
    }
  } else {
    d += uint(int((a ^ d)) >> (127034576u & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += (((d << (65u & 31)) & 3) != (b & 3) ? (a ^ 321983392u) : (~c));
  [branch] if (((d ^ (b / (uniforms[2].z | 1))) & 1) == 0) {
    [branch] if ((d % (a | 2)) >= uint(max(int(d), int(a)))) {
      b = uint(min(int(((v & 3) != (c & 3) ? d : c)), int((countbits(b)))));
    }
  }
  u = uniforms[uniforms[2].z & 3].w;
  b += (uint(min(int(v), int(id))) / ((v << (b & 31)) | 1));
  [forcecase] switch ((b ^ c) & 7) {
  case 2:
  case 4:
  case 6: {
    [forcecase] switch (v & 7) {
    case 3: {
      d = (((id & 7) < 3 ? id : d) | 507854245u);
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a ^= ((i0 & 16777215u) / (2608274289u | 1));
      } }
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u = ((((u ^ i0) & 1) == 0 ? uniforms[0].z : u) >> (uniforms[0].z & 31));
        d ^= texels.Load(int3((d | d) & 7, (id & 2846827673u) & 7, 0)).w;
        a = uint(max(int(uint(int(image.SampleLevel(nearest, (float2(a & 7, a & 7) + 0.5) / 8.0, 0).z))), int(2805810999u)));
      } }
      break;
    }
    case 4:
    case 5: {
      v = uint(max(int(uint(int(v) >> (2195950255u & 31))), int(597228935u)));
      c = uint(max(int(max(id, 32u)), int((int(id) < int(b) ? b : id))));
      break;
    }
    }
    break;
  }
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((v & u) >= (uniforms[1].z + 2329321031u)) { continue; }
      [branch] if ((uint(max(int(a), int(uniforms[2].z))) & 3) != ((id < a ? b : v) & 3)) { break; }
      v ^= uint(max(int((v << (i0 & 31))), int(1579333967u)));
      c ^= (int((countbits(b))) >= int(id) ? uniforms[b & 3].w : (a & c));
    } }
    [branch] if ((((uniforms[1].z | 4294967280u) ^ (v << (2979339331u & 31))) & 1) == 0) {
      v += uint(min(int((u + v)), int(580635332u)));
      [branch] if (((id ^ (v % (3335077001u | 2))) & 1) == 0) {
        [branch] if (int(uint(max(int(v), int(u)))) >= int(uniforms[3].z)) { u ^= (uniforms[uniforms[3].z & 3].w >> (2931150433u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        a ^= (reversebits(uint(min(int(a), int(b)))));
        array[(id / (id | 1)) & 3] = (c / (b | 1));
        d += d;
        d ^= d;
      }
      u += ((u - 1986909857u) >> (1341279352u & 31));
    } else {
      u = uint(min(int((uniforms[1].z ^ uniforms[1].z)), int((uniforms[1].z - uniforms[0].z))));
    }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int(uint(int(c) >> (2u & 31))) >= int(uint(max(int(a), int(b))))) { continue; }
      } }
      [branch] if ((((v / (i0 | 1)) ^ uint(max(int(uniforms[2].z), int(i0)))) & 1) == 0) { a = id; continue; }
      d = ((firstbitlow(b)) >> ((c | a) & 31));
    } }
    [branch] if ((firstbithigh(c)) < min(a, 2056868627u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 3: {
    d ^= d;
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      a ^= (texels.Load(int3(id & 7, id & 7, 0)).y % ((int(id) < int(c) ? d : b) | 2));
      v = (i0 % (3266416569u | 2));
    } }
    break;
  }
  }
  c ^= ((reversebits(id)) + (b + c));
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
