cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 6) {
    [branch] if ((((((v ^ uniforms[1].z) & 1) == 0 ? v : u) ^ (uniforms[2].z >> (u & 31))) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d += a;
        a = max((a < b ? id : d), a);
        { precise uint t = (int((a | uniforms[1].z)) >= int(texels.Load(int3(id & 7, id & 7, 0)).y) ? (((id ^ c) & 1) == 0 ? id : a) : (int(a) < int(d) ? id : b)); c += t; }
        [branch] if ((c & 3) != ((id + c) & 3)) { array[c & 3] = uint(max(int(array[i0 & 3]), int(0u))); break; }
      } }
      { precise uint t = ((min(image.SampleLevel(nearest, (float2(b & 7, b & 7) + 0.5) / 8.0, 0).y, (float(a & 0xFFFF) * 0.25)) - float(a)) > (-(float(v) - float(u))) ? id : 2147483648u); c += t; }
      d ^= array[(((id ^ a) & 1) == 0 ? b : b) & 3];
    } else {
      [forcecase] switch ((u + 31u) & 7) {
      case 3: {
        { uint t = a; a = c; c = t; }
        array[uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).x)) & 3] = u;
        break;
      }
      case 7: {
        { precise uint t = (max(min(double(float(int(a))), double(b)), (double(c) - -4294967296.5)) > max((double(int(id)) * double(float(int(id)))), double(int(u))) ? v : 2147483648u); c += t; }
        break;
      }
      case 6: {
        { precise uint t = uint((trunc(asfloat(uniforms[0].z)))); d ^= t; }
        c = d;
        break;
      }
      case 0: {
        { uint t = b; b = a; a = t; }
        { precise uint t = asuint(clamp((trunc((asfloat(b) - 1e30))), -1e30, 1e30)); b += t; }
        break;
      }
      default: {
        d += (uint(max(int(d), int(a))) << (4282350300u & 31));
        break;
      }
      case 2: {
        b = (uint(abs(int(uint(int(u) >> (id & 31))))));
        break;
      }
      }
      v += (-(u & v));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int((uint(abs(int(c))))) < int(uint(int(c) >> (65535u & 31)))) { array[(b + 3024901314u) & 3] = array[uniforms[c & 3].w & 3]; continue; }
        [branch] if (int(array[a & 3]) >= int(max(uniforms[2].z, a))) { break; }
        [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(c & 7, b & 7) + 0.5) / 8.0, 0).y))) >= int(id)) { continue; }
        [branch] if ((id & 7) < 6) { c = array[(d + 547253519u) & 3]; break; }
      } }
      [branch] if ((((a & d) ^ (countbits(c))) & 1) == 0) {
        array[uint(max(int(id), int(v))) & 3] = max((c & 1650133505u), 2147483648u);
      } else {
        a = ((c >= a ? a : d) & 4294967280u);
        c ^= a;
      }
    }
    c = b;
    [branch] if ((a >> (c & 31)) < (id / (d | 1))) { discard; }
  } else {
    [branch] if (d < (d + 255u)) { discard; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d ^= (int((c >> (64u & 31))) >= int((b + 1860373685u)) ? (uint(abs(int(a)))) : (i0 ^ d));
      { uint t = b; b = c; c = t; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((((v - 472201736u) ^ (i0 + 308837407u)) & 1) == 0) { continue; }
        { precise uint t = uint(int((ceil((float(id) * image.SampleLevel(nearest, (float2(i1 & 7, c & 7) + 0.5) / 8.0, 0).y))))); d += t; }
      } }
      [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    [branch] if (((uint(min(int(u), int(c))) ^ (c << (c & 31))) & 1) == 0) {
      c += (firstbitlow((countbits(d))));
      [branch] if (uniforms[0].z >= (uint(abs(int(c))))) {
        array[(firstbitlow(v)) & 3] = array[id & 3];
        { precise uint t = uint(double(int(id))); d ^= t; }
        { precise uint t = asuint(clamp(((float(int(id)) - -0.0) + (trunc((float(id & 0xFFFF) * 0.25)))), -1e30, 1e30)); d ^= t; }
      } else {
        c ^= uint(int(image.SampleLevel(nearest, (float2((b & c) & 7, v & 7) + 0.5) / 8.0, 0).w));
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u += (uniforms[3].z + (i0 >> (u & 31)));
      } }
      b = uint(min(int((firstbitlow(a))), int(3061651162u)));
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b ^= id;
        v ^= ((uniforms[u & 3].w & 3) != (uint(max(int(v), int(7u))) & 3) ? (v + i0) : uniforms[3].z);
        array[(a ^ b) & 3] = ((firstbithigh(c)) << (max(d, c) & 31));
        b += id;
      } }
      [branch] if (min(uniforms[1].z, 641u) >= (uniforms[1].z << (v & 31))) {
        a ^= min((c | 2509581715u), 1312454500u);
        array[min(a, b) & 3] = b;
        { precise uint t = uint(max((double(float(int(u))) + double(int(v))), (double(int(d)) * double(c)))); b = t; }
        a ^= texels.Load(int3(uint(min(int(d), int(d))) & 7, uint(int(a) >> (id & 31)) & 7, 0)).w;
      }
      { uint t = c; c = a; a = t; }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      c += (firstbitlow(min(b, id)));
      [branch] if (int((-i0)) < int(uniforms[i0 & 3].w)) { array[(id | 1087124992u) & 3] = id; continue; }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((firstbithigh(id))) >= int(uint(min(int(d), int(743774215u))))) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c += d;
        array[uint(int(image.SampleLevel(nearest, (float2(id & 7, id & 7) + 0.5) / 8.0, 0).y)) & 3] = max((d ^ id), 3156436252u);
        c += a;
      } }
      [forcecase] switch (u & 7) {
      case 7:
      case 5:
      case 2: {
        [branch] if ((uint(int(image.SampleLevel(nearest, (float2(i0 & 7, u & 7) + 0.5) / 8.0, 0).w)) & 3) != ((u << (2575001199u & 31)) & 3)) { { precise uint t = uint(saturate((max(float(i0), float(d)) * (frac(abs(float(b)))) + (asfloat(c) * 1e-3))) * 255.0); b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        a ^= ((id & 7) < 4 ? (i0 * c) : (c >> (1394874544u & 31)));
        b ^= array[array[id & 3] & 3];
        break;
      }
      default: {
        d += (texels.Load(int3(d & 7, a & 7, 0)).y & 3013342029u);
        array[a & 3] = uint(min(int((firstbitlow(b))), int(4149050776u)));
        break;
      }
      case 6: {
        { precise uint t = uint(int(image.SampleLevel(nearest, (float2((id * id) & 7, (id << (1278180198u & 31)) & 7) + 0.5) / 8.0, 0).w)); c ^= t; }
        break;
      }
      }
      u = v;
    } else {
      array[a & 3] = id;
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { precise uint t = (max((0.75 + double(v)), double(float(int(a)))) <= 0.75 ? c : 31u); a ^= t; }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        { precise uint t = uint(int(double(id))); b = t; }
        { precise uint t = d; d += t; }
        [branch] if ((max(d, uniforms[1].z) & 3) != (((b & 3) != (u & 3) ? c : c) & 3)) { break; }
        [branch] if ((id & 7) < 6) { b ^= d; break; }
      } }
    } }
    [forcecase] switch (max(v, uniforms[2].z) & 7) {
    case 6: {
      { precise uint t = (((0.75 - double(b)) * max(-4294967296.5, double(id))) >= (min(double(int(b)), double(a)) * min(double(float(int(b))), double(int(uniforms[3].z)))) ? c : 232975230u); b = t; }
      [branch] if (((u << (32u & 31)) & 3) != (d & 3)) { { precise uint t = uint((float(v & 0xFFFF) * 0.25)); c = t; } break; }
      break;
    }
    case 0: {
      v = uint(max(int(v), int(uint(int(image.SampleLevel(nearest, (float2(u & 7, v & 7) + 0.5) / 8.0, 0).z)))));
      break;
    }
    case 2: {
      [branch] if (uint(int(c) >> (3264009671u & 31)) < (b - a)) {
        { precise uint t = uint(((round(float(int(a)))) * (round(0.5)))); d ^= t; }
      } else {
        c += (uint(min(int(d), int(c))) + 2147483647u);
      }
      [branch] if (id >= (v - c)) { break; }
      break;
    }
    default:
    case 1: {
      [branch] if ((((b >> (id & 31)) ^ uint(int(image.SampleLevel(nearest, (float2(id & 7, u & 7) + 0.5) / 8.0, 0).w))) & 1) == 0) {
        [branch] if ((i0 - c) < ((a & 3) != (b & 3) ? a : a)) { break; }
        d += uniforms[1].z;
        c ^= (max(a, 4116369761u) << (1185273629u & 31));
      }
      [branch] if ((d >> (3576484659u & 31)) < (a % (1012752324u | 2))) { a ^= (texels.Load(int3(c & 7, c & 7, 0)).w < i0 ? (u << (b & 31)) : array[a & 3]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 4: {
      [forcecase] switch ((b >> (177673152u & 31)) & 7) {
      case 0:
      case 2: {
        a += (uint(int(c) >> (7u & 31)) & (b << (c & 31)));
        break;
      }
      case 7:
      case 5: {
        u = ((uniforms[3].z | v) >= u ? uint(min(int(v), int(3061050256u))) : (i0 ^ v));
        array[(a | id) & 3] = ((c / (i0 | 1)) < a ? array[d & 3] : (d | 3269579713u));
        break;
      }
      case 3: {
        u += uint(min(int((u % (i0 | 2))), int(3472077668u)));
        break;
      }
      }
      break;
    }
    }
  } }
  [branch] if ((id & 7) < 1) { { uint t = b; b = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch (c & 7) {
  case 5: {
    [branch] if (int(id) < int((id - c))) {
      [branch] if ((id & 7) < 1) {
        b += (reversebits((v % (d | 2))));
        { precise uint t = uniforms[(a - b) & 3].w; b ^= t; }
        [branch] if (int(uint(max(int(a), int(65535u)))) < int(a)) { b ^= uint(int(max(d, id)) >> (4294967295u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
    d ^= (min(d, v) << (min(d, 1909586204u) & 31));
    break;
  }
  case 6: {
    b = a;
    break;
  }
  case 2: {
    [forcecase] switch (b & 7) {
    case 0: {
      { precise uint t = uint(min((-4294967296.5 - -4294967296.5), 0.75)); c += t; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = uint(min(asfloat(d), ((float(a & 0xFFFF) * 0.25) * float(i0) + float(uniforms[3].z)))); b += t; }
      } }
      break;
    }
    default:
    case 1:
    case 2: {
      [branch] if (int(min(uniforms[2].z, 219859865u)) >= int(uniforms[v & 3].w)) {
        [branch] if (((v ^ v) & 1) == 0) { discard; }
        { precise uint t = ((-4294967296.5 - min(double(float(int(d))), double(float(int(c))))) >= (-4294967296.5 * max(double(int(id)), double(id))) ? c : 7u); d ^= t; }
        c ^= (array[a & 3] & 4294967280u);
        a += (array[d & 3] + 2661409293u);
      } else {
        d ^= c;
      }
      break;
    }
    case 7: {
      { precise uint t = ((id & 1u) | (id + 2147483647u)); d = t; }
      break;
    }
    }
    break;
  }
  case 4:
  case 1: {
    a = ((-id) % (3840121127u | 2));
    [branch] if ((id & 7) < 3) { discard; }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { uint t = d; d = c; c = t; }
    u = v;
  } }
  d += (uint(int(b) >> (942735442u & 31)) / (3015951783u | 1));
  [branch] if (((uniforms[v & 3].w ^ max(u, u)) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((b & 3) != (c & 3)) {
        [branch] if (texels.Load(int3(uniforms[1].z & 7, v & 7, 0)).y < (u * 4294967280u)) { c = (a % (3967586712u | 2)); continue; }
        u ^= (reversebits(min(uniforms[2].z, i0)));
        a = (uint(abs(int(id))));
        [branch] if (array[b & 3] >= uint(min(int(d), int(v)))) { a = (-uint(max(int(id), int(a)))); continue; }
      } else {
        [branch] if ((v >= d ? i0 : b) >= (a << (3024678062u & 31))) { break; }
        { uint t = d; d = a; a = t; }
        u = uint(int(image.SampleLevel(nearest, (float2((uniforms[1].z | u) & 7, uint(max(int(i0), int(v))) & 7) + 0.5) / 8.0, 0).x));
        b += texels.Load(int3(id & 7, (b % (id | 2)) & 7, 0)).z;
      }
      u += (texels.Load(int3(v & 7, u & 7, 0)).y + (v << (uniforms[1].z & 31)));
    } }
  } else {
    [branch] if (int((uniforms[2].z - 3u)) >= int(id)) {
      { uint t = a; a = c; c = t; }
      [branch] if (((a ^ (c << (c & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    array[(d | u) & 3] = max(a, 4294967295u);
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (i0 >= (a - c)) { break; }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int((u % (82682101u | 2))) >= int(i0)) { continue; }
      c ^= uint(int((a * 2195296536u)) >> ((d % (3457055951u | 2)) & 31));
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
