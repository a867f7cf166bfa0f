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
  d ^= id;
  [branch] if (int(d) < int((a % (d | 2)))) { discard; }
  [forcecase] switch ((int(u) >= int(uniforms[2].z) ? uniforms[0].z : uniforms[3].z) & 7) {
  case 1: {
    v ^= (u & (uniforms[3].z >> (2249017075u & 31)));
    break;
  }
  case 3: {
    a += max(d, c);
    d += (((c & 3) != (v & 3) ? b : id) - 3858078908u);
    break;
  }
  case 4: {
    [branch] if ((((firstbithigh(c)) ^ (b >= d ? b : a)) & 1) == 0) {
      [branch] if ((uniforms[v & 3].w & 3) != ((uniforms[0].z >> (1u & 31)) & 3)) {
        b ^= ((reversebits(u)) >> (array[c & 3] & 31));
        u += (~(uniforms[2].z + 268472652u));
        v = (max(uniforms[1].z, 255u) << (uniforms[1].z & 31));
      } else {
        [branch] if ((v >> (1022341302u & 31)) >= uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).y))) { v = (texels.Load(int3(v & 7, uniforms[3].z & 7, 0)).z + (v < v ? v : u)); discard; }
      }
      { uint t = b; b = a; a = t; }
      [branch] if ((b & 3) != ((id & 1705510045u) & 3)) {
        a ^= b;
        v ^= ((uniforms[3].z * 1u) >> (16u & 31));
        v += ((u << (v & 31)) / ((uniforms[1].z ^ u) | 1));
        c += b;
      }
      [branch] if (int((a / (1640282914u | 1))) >= int((b - u))) {
        u ^= ((v | 406436070u) % (419239575u | 2));
        c = ((array[id & 3] & 3) != (min(a, id) & 3) ? texels.Load(int3(b & 7, id & 7, 0)).z : (a | id));
        { uint t = c; c = b; b = t; }
        c = uint(int(image.SampleLevel(nearest, (float2((v & c) & 7, (d | 164659771u) & 7) + 0.5) / 8.0, 0).y));
      } else {
        array[(a / (v | 1)) & 3] = (d >> (4208697371u & 31));
        b ^= (firstbitlow(id));
        array[array[a & 3] & 3] = (a ^ 470834746u);
      }
    } else {
      v += v;
      v += ((v - 4166618358u) >> (16u & 31));
      array[array[a & 3] & 3] = (id + 0u);
      [branch] if (((b ^ d) & 3) != (array[a & 3] & 3)) {
        v += (~(uniforms[1].z + v));
        v ^= ((int(v) < int(u) ? v : uniforms[3].z) * (uniforms[0].z >> (v & 31)));
        c ^= array[(b * d) & 3];
        d = (d >> (65u & 31));
      } else {
        b ^= ((id / (7u | 1)) & (b % (65u | 2)));
        d ^= ((c & v) & uint(min(int(id), int(id))));
        v = (max(v, uniforms[2].z) - uint(int(image.SampleLevel(nearest, (float2(uniforms[3].z & 7, v & 7) + 0.5) / 8.0, 0).w)));
        v = (uint(abs(int((v ^ 65535u)))));
      }
    }
    [branch] if (((id ^ (a % (c | 2))) & 1) == 0) {
      u += (min(u, 2785140484u) & 4200059588u);
      u ^= ((u / (uniforms[0].z | 1)) ^ (v * u));
    } else {
      [branch] if (a < (id / (v | 1))) {
        b = d;
        array[(id << (d & 31)) & 3] = (max(a, c) ^ (uniforms[1].z - a));
        u += uniforms[u & 3].w;
      } else {
        a = ((c | d) | uint(max(int(id), int(uniforms[2].z))));
        v = (uint(int(v) >> (u & 31)) >= uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[0].z & 7) + 0.5) / 8.0, 0).z)) ? u : uniforms[0].z);
        v = uint(max(int(uniforms[uniforms[1].z & 3].w), int((u - 868728598u))));
        u += uint(min(int(min(u, 2201819136u)), int(3124969492u)));
      }
      array[b & 3] = (((id & 3) != (d & 3) ? u : c) ^ 1848075861u);
    }
    break;
  }
  case 6: {
    [branch] if (int((firstbitlow(a))) >= int(uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, v & 7) + 0.5) / 8.0, 0).w)))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= uniforms[(v - b) & 3].w;
        [branch] if ((id & 7) < 2) { continue; }
        u ^= uint(int(image.SampleLevel(nearest, (float2((~u) & 7, (uniforms[1].z & 2040235034u) & 7) + 0.5) / 8.0, 0).w));
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b ^= a;
        v = (int((v / (u | 1))) >= int(uniforms[uniforms[0].z & 3].w) ? i0 : (((i0 ^ i0) & 1) == 0 ? v : uniforms[0].z));
        [branch] if ((firstbithigh(v)) >= i0) { a ^= uint(int((d << (id & 31))) >> ((c / (i0 | 1)) & 31)); continue; }
        d = (array[a & 3] << ((reversebits(i0)) & 31));
      } }
      u ^= ((((u / (390754220u | 1)) ^ (u + 1657191027u)) & 1) == 0 ? (u - v) : (u + 2512443028u));
    }
    [branch] if (int(u) < int((v & u))) {
      [branch] if (((uint(min(int(v), int(32u))) ^ (v + v)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(c) >= int((a * a))) {
        array[uint(int(image.SampleLevel(nearest, (float2(id & 7, u & 7) + 0.5) / 8.0, 0).w)) & 3] = b;
        a += (((d << (65u & 31)) & 3) != (b & 3) ? (a ^ 321983392u) : (~c));
        c += uint(max(int((d >> (a & 31))), int(255u)));
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v ^= uint(max(int(uniforms[v & 3].w), int((v + uniforms[2].z))));
        b = ((firstbithigh(c)) ^ (firstbithigh(d)));
        [branch] if (int((((i0 ^ v) & 1) == 0 ? i0 : i0)) < int(u)) { discard; }
        [branch] if (int((b ^ c)) < int(v)) { v ^= (texels.Load(int3(uniforms[0].z & 7, u & 7, 0)).w << (uniforms[2].z & 31)); continue; }
      } }
      c += (-id);
      [branch] if (int((a + id)) >= int(uint(int(d) >> (507854245u & 31)))) {
        b ^= a;
      } else {
        b ^= min(uint(max(int(d), int(a))), uint(int(b) >> (a & 31)));
        d ^= (uint(abs(int((a / (id | 1))))));
        d = min((v - 2236329165u), 2147483648u);
      }
      array[(d | d) & 3] = ((c >> (d & 31)) & 4283506453u);
    }
    break;
  }
  case 5: {
    b += ((a + a) >> ((d + 2147483647u) & 31));
    break;
  }
  }
  [branch] if (int((v & v)) >= int((reversebits(uniforms[1].z)))) { a = ((id & 3) != ((id | d) & 3) ? c : (int(id) < int(b) ? b : id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((d << (2329321031u & 31))) >= int((c / (255u | 1)))) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (array[i0 & 3] >= (((c ^ id) & 1) == 0 ? c : uniforms[2].z)) { u ^= (v >> ((v - uniforms[0].z) & 31)); break; }
    } }
    [branch] if (uniforms[2].z >= uniforms[u & 3].w) {
      [forcecase] switch ((uniforms[0].z ^ v) & 7) {
      case 2: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 5:
      case 0:
      case 3: {
        c += (int((a | c)) >= int(b) ? ((b & 3) != (b & 3) ? c : d) : uint(max(int(v), int(id))));
        u ^= ((v << (v & 31)) << ((uniforms[3].z >> (2420299066u & 31)) & 31));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((a ^ b) >= v) { break; }
        b += min((c / (b | 1)), (d % (d | 2)));
        d += (int((u >> (1986909857u & 31))) < int((a | id)) ? (b & b) : uint(max(int(a), int(5u))));
      } }
    }
    d ^= ((u | 1799526822u) / ((b >> (450556917u & 31)) | 1));
  }
  [branch] if (uint(max(int(u), int(uniforms[1].z))) < (~u)) {
    a += ((uniforms[3].z & id) * c);
  }
  [branch] if (int((d / (c | 1))) >= int((b * c))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((firstbithigh(c)) < min(a, 2056868627u)) { continue; }
    } }
    [branch] if (array[v & 3] >= uint(max(int(id), int(id)))) { d ^= d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b += max((c | d), 1627197447u);
  }
  v = (v % (3266416569u | 2));
  c ^= ((reversebits(id)) + (b + c));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b ^= uint(max(int((d | d)), int((d & a))));
    [forcecase] switch (min(u, 704895875u) & 7) {
    case 0: {
      c ^= b;
      break;
    }
    case 2: {
      a = ((c << (64u & 31)) % ((b ^ d) | 2));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b ^= c;
      } }
      break;
    }
    case 4: {
      c += uint(max(int((countbits(i0))), int(uint(max(int(b), int(a))))));
      break;
    }
    case 3: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (((~v) & 3) != ((i0 + i1) & 3)) { b = b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      break;
    }
    case 5: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c += uint(int(image.SampleLevel(nearest, (float2((i1 % (1742236239u | 2)) & 7, max(d, a) & 7) + 0.5) / 8.0, 0).z));
      } }
      break;
    }
    }
    [branch] if (id < (i0 % (c | 2))) {
      [branch] if ((((v / (u | 1)) ^ (uniforms[1].z << (31u & 31))) & 1) == 0) { v = uniforms[u & 3].w; continue; }
      c = i0;
    } else {
      [branch] if ((i0 < v ? i0 : i0) >= v) { break; }
      [branch] if ((uint(max(int(u), int(u))) & 3) != ((v | 2147483647u) & 3)) { c ^= (int(array[b & 3]) < int(((c & 3) != (d & 3) ? b : v)) ? uint(int(b) >> (2641054955u & 31)) : b); continue; }
      d ^= uint(min(int((uint(abs(int(b))))), int(3362055600u)));
      u ^= v;
    }
    [branch] if ((uint(abs(int(v)))) < i0) {
      [branch] if (((uniforms[3].z - 3986760982u) & 3) != (v & 3)) {
        { uint t = b; b = d; d = t; }
        c += ((a < c ? d : id) | (a * b));
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c += texels.Load(int3((b / (1416353833u | 1)) & 7, u & 7, 0)).w;
        { uint t = a; a = b; b = t; }
      } }
      d += min((c ^ i0), 641u);
    }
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
