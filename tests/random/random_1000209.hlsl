// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= d;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [forcecase] switch ((b % (id | 2)) & 7) {
    default: {
      { precise uint t = (float(int(c)) > ((asfloat(id) - float(v)) + max((float(d & 0xFFFF) * 0.25), float(b))) ? id : 4294967295u); d += t; }
      break;
    }
    case 0: {
      [branch] if (uniforms[3].z >= raw.Load((uniforms[2].z & 63) * 4)) { d += raw.Load((a & 63) * 4); break; }
      break;
    }
    case 5: {
      [forcecase] switch (texels.Load(int3(a & 7, b & 7, 0)).x & 7) {
      default: {
        v ^= uniforms[uint(min(int(i0), int(i0))) & 3].w;
        break;
      }
      case 4: {
        u += (uniforms[uniforms[2].z & 3].w % (255u | 2));
        b += (d - (a / (id | 1)));
        break;
      }
      case 0: {
        { precise uint t = uint(int(((floor(image.SampleLevel(nearest, (float2(uniforms[3].z & 7, u & 7) + 0.5) / 8.0, 0).z)) * (float(d) + 65536.0) + (float(b & 0xFFFF) * 0.25)))); c = t; }
        [branch] if (((uint(min(int(u), int(1196934095u))) ^ (i0 * v)) & 1) == 0) { c += d; break; }
        break;
      }
      }
      break;
    }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [forcecase] switch ((reversebits(id)) & 7) {
      case 4: {
        { uint t = c; c = d; d = t; }
        break;
      }
      case 3: {
        c ^= (countbits(b));
        { uint t = d; d = c; c = t; }
        break;
      }
      case 0: {
        b += (~(-d));
        [branch] if (int((reversebits(i1))) >= int((i0 + 2661360853u))) { u ^= (-(uniforms[2].z ^ u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      { uint t = c; c = d; d = t; }
      [branch] if (int(d) >= int(a)) {
        [branch] if ((uniforms[1].z % (v | 2)) < typed[u & 63]) { continue; }
        { precise uint t = ((c ^ d) ^ (b & 2972826577u)); a ^= t; }
      } else {
        array[typed[c & 63] & 3] = (firstbitlow((a | 1715068126u)));
        { precise uint t = i1; b = t; }
        { uint t = b; b = a; a = t; }
      }
      [branch] if (((id ^ c) & 3) != (min(id, 2414393575u) & 3)) { { precise uint t = (uint(max(int(c), int(b))) ^ a); c = t; } break; }
    } }
    [branch] if ((uint(int(image.SampleLevel(nearest, (float2(uniforms[1].z & 7, d & 7) + 0.5) / 8.0, 0).z)) & 3) != ((int(a) < int(d) ? a : a) & 3)) { u += (((i0 & 3) != (v & 3) ? v : uniforms[1].z) + v); break; }
  } }
  [branch] if (((uniforms[3].z ^ (c % (c | 2))) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch (typed[id & 63] & 7) {
      case 0: {
        c ^= texels.Load(int3((b | 31u) & 7, (id * b) & 7, 0)).x;
        [branch] if (int(raw.Load((i0 & 63) * 4)) < int((i0 * i0))) { u = (uint(int(image.SampleLevel(nearest, (float2(u & 7, i0 & 7) + 0.5) / 8.0, 0).y)) / (uniforms[uniforms[2].z & 3].w | 1)); break; }
        break;
      }
      case 7: {
        { precise uint t = uint(min(1e-3, (frac(abs((float(int(d)) - 2.5e9)))))); d ^= t; }
        b ^= (((uint(int(a) >> (65u & 31)) ^ (id | 2271962673u)) & 1) == 0 ? id : uint(max(int(b), int(id))));
        break;
      }
      case 3:
      case 4: {
        [branch] if ((u / (i0 | 1)) >= (i0 % (3541607909u | 2))) { break; }
        a = uint(int(c) >> (raw.Load((a & 63) * 4) & 31));
        break;
      }
      }
      [branch] if (int(uniforms[u & 3].w) < int((v / (i0 | 1)))) {
        c += (v << (uint(int(d) >> (b & 31)) & 31));
        c += (id / ((id + 65535u) | 1));
        [branch] if (int((c >> (d & 31))) < int(uint(int(id) >> (b & 31)))) { continue; }
        d += (((a & 3) != (a & 3) ? v : a) / (65535u | 1));
      }
      [forcecase] switch ((v * 255u) & 7) {
      case 5:
      case 3:
      case 1: {
        c = d;
        array[c & 3] = (uint(int(id) >> (u & 31)) | max(b, 3581642134u));
        break;
      }
      }
      { precise uint t = (max(float(i0), (image.SampleLevel(nearest, (float2(c & 7, d & 7) + 0.5) / 8.0, 0).w * float(id))) >= max((float(i0 & 0xFFFF) * 0.25), (asfloat(d) * float(d))) ? id : 1202757351u); a = t; }
    } }
    d += uint(min(int((c * id)), int(16777215u)));
    u += raw.Load(((v - u) & 63) * 4);
  }
  [forcecase] switch (uint(max(int(u), int(433590362u))) & 7) {
  case 5:
  case 2:
  case 1: {
    { uint t = a; a = d; d = t; }
    break;
  }
  case 3: {
    d ^= uint(int(uint(min(int(b), int(id)))) >> ((firstbitlow(c)) & 31));
    [forcecase] switch ((b * 3u) & 7) {
    case 3:
    default:
    case 0: {
      b ^= uint(min(int(b), int(c)));
      break;
    }
    case 5: {
      v ^= min(u, 2862072908u);
      break;
    }
    case 2: {
      [forcecase] switch (texels.Load(int3(v & 7, uniforms[3].z & 7, 0)).w & 7) {
      case 1: {
        d += id;
        break;
      }
      case 7: {
        v = ((v ^ u) << (2u & 31));
        c = array[min(uniforms[0].z, 16777215u) & 3];
        break;
      }
      case 0: {
        array[raw.Load((c & 63) * 4) & 3] = ((((b % (id | 2)) ^ (countbits(b))) & 1) == 0 ? array[id & 3] : uint(min(int(id), int(c))));
        break;
      }
      case 5: {
        v ^= ((uniforms[0].z / (255u | 1)) + 3736865629u);
        break;
      }
      default: {
        b ^= (~(id >= c ? a : b));
        b += uint(int((id ^ id)) >> (1460776154u & 31));
        break;
      }
      case 4: {
        { precise uint t = uint((float(uniforms[1].z & 0xFFFF) * 0.25)); b += t; }
        a ^= (~id);
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        { precise uint t = (asfloat(a) != ((trunc(float(a))) + -0.0) ? d : 1945920821u); a += t; }
        d = ((a << (b & 31)) - 7u);
        array[(b << (3979682434u & 31)) & 3] = d;
      } }
      break;
    }
    }
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      b ^= ((uniforms[b & 3].w & 3) != ((b & 2097153747u) & 3) ? id : (id * 482467667u));
    } }
    [branch] if (int(uint(int(uniforms[0].z) >> (uniforms[3].z & 31))) < int((v << (u & 31)))) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        a += id;
        c += id;
        [branch] if ((id & 7) < 4) { c = ((d - 2391583848u) >> (c & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += d;
      } }
    }
    break;
  }
  default: {
    a ^= source[a % 42].z;
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
