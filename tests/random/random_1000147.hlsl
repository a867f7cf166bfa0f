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
    [forcecase] switch (id & 7) {
    case 2:
    case 3: {
      [branch] if ((id & 7) < 6) {
        { uint t = b; b = c; c = t; }
        u += (int((uniforms[3].z >> (u & 31))) >= int((u >= uniforms[0].z ? v : u)) ? (v >> (641u & 31)) : uniforms[0].z);
      } else {
        c += (a | (c + d));
        v += max(uniforms[u & 3].w, (i0 & 1583274413u));
        v ^= uniforms[uniforms[1].z & 3].w;
        v += ((~uniforms[1].z) ^ (v << (uniforms[0].z & 31)));
      }
      [branch] if ((uniforms[i0 & 3].w & 3) != ((uniforms[0].z >> (3989486541u & 31)) & 3)) {
        b ^= ((reversebits(v)) >> (array[c & 3] & 31));
        u += (~(u + 1130451661u));
        u += max(max(uniforms[1].z, u), 120292581u);
      } else {
        v = texels.Load(int3(max(uniforms[1].z, 1363854648u) & 7, (v ^ i0) & 7, 0)).w;
        b = b;
      }
      break;
    }
    }
    v += (texels.Load(int3(uniforms[2].z & 7, v & 7, 0)).z & (uniforms[0].z - 1476168848u));
    { uint t = c; c = a; a = t; }
    b += array[uniforms[d & 3].w & 3];
  } }
  a ^= b;
  [forcecase] switch (d & 7) {
  case 7: {
    v ^= (countbits((u / (u | 1))));
    break;
  }
  case 4: {
    [branch] if (((uint(min(int(u), int(v))) ^ u) & 1) == 0) {
      a ^= texels.Load(int3((id % (65535u | 2)) & 7, d & 7, 0)).w;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v ^= u;
        array[((d & 3) != (c & 3) ? id : a) & 3] = ((b | 16777215u) - (int(c) >= int(a) ? v : c));
        array[(id & c) & 3] = ((id >> (d & 31)) << ((b + b) & 31));
        [branch] if ((uint(int(a) >> (a & 31)) & 3) != ((firstbitlow(a)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      u = (firstbithigh((u + 730809268u)));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += i0;
        [branch] if (d < (a << (b & 31))) { d += id; continue; }
      } }
    }
    array[id & 3] = uniforms[2].z;
    break;
  }
  default:
  case 2:
  case 6: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((countbits(a)) >= (-d)) { continue; }
        a = ((array[b & 3] & 3) != ((id << (2250500096u & 31)) & 3) ? (v >> (c & 31)) : array[v & 3]);
        u ^= i1;
      } }
      [branch] if (int(i0) < int((uint(abs(int(v)))))) { continue; }
    } }
    u = (uint(abs(int((uniforms[1].z / (16u | 1))))));
    break;
  }
  case 3: {
    [forcecase] switch (uint(min(int(b), int(c))) & 7) {
    case 5: {
      u += ((uniforms[0].z / (4294967295u | 1)) << (4209844384u & 31));
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u += uint(int(texels.Load(int3(u & 7, uniforms[2].z & 7, 0)).z) >> ((int(uniforms[0].z) < int(uniforms[2].z) ? uniforms[3].z : u) & 31));
        v ^= (u % ((int(u) >= int(i0) ? v : u) | 2));
        [branch] if ((v & 3) != ((v & 839731198u) & 3)) { a += (-(b | 3419535840u)); continue; }
      } }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { uint t = a; a = c; c = t; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u = uniforms[(uniforms[1].z / (1u | 1)) & 3].w;
        [branch] if ((id << (d & 31)) < (a ^ i0)) { discard; }
        [branch] if (((a ^ (v ^ a)) & 1) == 0) { discard; }
        d += ((c & c) >> (1718958920u & 31));
      } }
      u += v;
      [branch] if (int((v - 924833021u)) < int(uint(int(uniforms[0].z) >> (v & 31)))) {
        [branch] if (int(u) < int(uint(int(v) >> (i0 & 31)))) { b = i0; break; }
        u ^= i0;
        { uint t = c; c = b; b = t; }
        array[uniforms[b & 3].w & 3] = uint(int(uint(min(int(i0), int(683246627u)))) >> ((c ^ 1113052178u) & 31));
      } else {
        u = (~uniforms[u & 3].w);
        v += i0;
        a += uint(int(image.SampleLevel(nearest, (float2(array[u & 3] & 7, (d << (id & 31)) & 7) + 0.5) / 8.0, 0).z));
      }
    } }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch ((v / (3010630553u | 1)) & 7) {
    case 4: {
      a = c;
      break;
    }
    case 6: {
      [branch] if ((id & 7) < 3) { break; }
      break;
    }
    case 7: {
      [forcecase] switch ((v >> (uniforms[2].z & 31)) & 7) {
      case 3: {
        a ^= (max(a, d) - (a & 16777215u));
        break;
      }
      case 0: {
        [branch] if (((i0 % (i0 | 2)) & 3) != ((u - 2789105988u) & 3)) { break; }
        a ^= uint(int((d << (id & 31))) >> ((c / (i0 | 1)) & 31));
        break;
      }
      default: {
        [branch] if (int((uniforms[0].z / (u | 1))) >= int((reversebits(i0)))) { a = id; break; }
        break;
      }
      }
      v += uniforms[3].z;
      break;
    }
    case 2: {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        array[(a + 1657191027u) & 3] = ((a - 2147483647u) - (d - v));
        v = (i0 & v);
      } }
      break;
    }
    case 5: {
      [branch] if (((uint(min(int(i0), int(32u))) ^ (uniforms[1].z + uniforms[0].z)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (int(c) >= int((a * a))) {
      array[uint(int(image.SampleLevel(nearest, (float2(id & 7, v & 7) + 0.5) / 8.0, 0).w)) & 3] = b;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v ^= uint(max(int((v << (v & 31))), int(1382432605u)));
        a ^= (countbits(a));
        { uint t = b; b = d; d = t; }
      } }
      array[(d >> (a & 31)) & 3] = id;
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v ^= uint(max(int(uniforms[v & 3].w), int((v + i1))));
        b = ((firstbithigh(c)) ^ (firstbithigh(d)));
        [branch] if (int((((i0 ^ uniforms[0].z) & 1) == 0 ? v : i0)) < int(max(i0, 3553984208u))) { discard; }
        [branch] if (int((b ^ c)) < int(uniforms[2].z)) { v ^= (texels.Load(int3(i1 & 7, u & 7, 0)).w << (i1 & 31)); break; }
      } }
      [forcecase] switch (i0 & 7) {
      case 3: {
        d = (((id & 7) < 3 ? id : d) | 507854245u);
        break;
      }
      case 2: {
        b ^= a;
        break;
      }
      default:
      case 4: {
        a ^= uint(max(int((d | 2608274289u)), int((a - b))));
        { uint t = a; a = b; b = t; }
        break;
      }
      case 5: {
        u ^= (max(u, u) / ((u * uniforms[0].z) | 1));
        d ^= texels.Load(int3((d | d) & 7, (id & 2846827673u) & 7, 0)).w;
        break;
      }
      }
      [branch] if ((id & 7) < 5) {
        { uint t = a; a = d; d = t; }
        v = (uint(int(uniforms[0].z) >> (65u & 31)) + 3559980820u);
      } else {
        [branch] if ((id & 7) < 2) { break; }
      }
      [branch] if ((int(a) >= int(b) ? d : b) >= array[a & 3]) { b += ((id << (b & 31)) | 4208492593u); continue; }
    }
    v += u;
  } }
  { uint t = d; d = c; c = t; }
  [branch] if (int((u % (uniforms[1].z | 2))) < int(uniforms[uniforms[0].z & 3].w)) {
    a = (b - (id + c));
  } else {
    a += (((c ^ (id ^ 2287696821u)) & 1) == 0 ? (int(b) >= int(c) ? uniforms[2].z : b) : (v ^ v));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (v & 7) {
  case 2: {
    v += uint(min(int((u + v)), int(580635332u)));
    [branch] if (((id ^ (v % (3335077001u | 2))) & 1) == 0) {
      [branch] if (int(uint(max(int(v), int(u)))) >= int(uniforms[3].z)) { u ^= (uniforms[uniforms[3].z & 3].w >> (2931150433u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      a ^= (reversebits(uint(min(int(a), int(b)))));
      array[(id / (id | 1)) & 3] = (c / (b | 1));
      [branch] if ((d - id) >= uint(int(image.SampleLevel(nearest, (float2(b & 7, d & 7) + 0.5) / 8.0, 0).x))) {
        c += (firstbithigh(min(a, b)));
        b ^= uint(int((a & 2783807801u)) >> ((id - b) & 31));
        a = ((b >> (450556917u & 31)) << (max(c, u) & 31));
        b ^= (~uint(min(int(uniforms[0].z), int(2387821431u))));
      } else {
        u = uniforms[3].z;
        b ^= texels.Load(int3((int(d) < int(c) ? b : b) & 7, uint(max(int(a), int(id))) & 7, 0)).w;
      }
      [branch] if ((((d << (b & 31)) ^ uint(max(int(a), int(3020115117u)))) & 1) == 0) { { uint t = d; d = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  case 4: {
    a ^= (texels.Load(int3(id & 7, id & 7, 0)).y % ((int(id) < int(c) ? d : b) | 2));
    break;
  }
  case 3: {
    { uint t = a; a = c; c = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v = (uniforms[u & 3].w / ((reversebits(i0)) | 1));
      v ^= (-(uniforms[1].z ^ u));
      b += texels.Load(int3(((id & 7) < 4 ? d : a) & 7, uint(int(id) >> (a & 31)) & 7, 0)).w;
      [branch] if (int(min(u, 704895875u)) < int(array[id & 3])) {
        v = ((uniforms[1].z & 16777215u) / ((((i0 ^ i0) & 1) == 0 ? v : u) | 1));
        b ^= c;
        v += uint(max(int((countbits(uniforms[0].z))), int(uniforms[uniforms[1].z & 3].w)));
      }
    } }
    break;
  }
  }
  a += u;
  [branch] if (((~u) & 3) != ((uniforms[1].z + v) & 3)) { b = b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (uint(int(v) >> (951309008u & 31)) >= uniforms[v & 3].w) {
    [branch] if (v >= min(uniforms[3].z, v)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(id) >= int(max(b, b))) { v ^= ((v | v) % (((i0 & 3) != (i0 & 3) ? v : u) | 2)); continue; }
        c = i0;
        [branch] if (v >= max(id, 4122628051u)) { continue; }
      } }
    }
    c += (a ^ 1609887946u);
    array[max(d, c) & 3] = array[array[b & 3] & 3];
    c ^= (((d & 3) != (u & 3) ? b : a) >> ((b << (3245142588u & 31)) & 31));
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((uniforms[0].z ^ 853621815u)) >= int((i0 + 3813058312u))) { array[max(b, d) & 3] = uint(min(int((b >> (2323802046u & 31))), int(1260356698u))); continue; }
    } }
    a ^= (array[d & 3] - (id << (1596023271u & 31)));
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(max(d, a)) >= int((b % (16777215u | 2)))) { break; }
    b = ((a | id) >> (704078456u & 31));
  } }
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
