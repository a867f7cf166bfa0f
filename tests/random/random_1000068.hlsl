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
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (c < source[uniforms[0].z % 42].x) { b += d; continue; }
    [branch] if ((((firstbitlow(uniforms[3].z)) ^ max(i0, v)) & 1) == 0) { continue; }
    d ^= (raw.Load((c & 63) * 4) >> (4060050136u & 31));
    b = (min(uniforms[2].z, 2u) << (a & 31));
  } }
  [forcecase] switch ((u * 16u) & 7) {
  case 1: {
    a += typed[b & 63];
    b = ((a & d) << ((u - c) & 31));
    break;
  }
  case 6: {
    [branch] if (int(uniforms[2].z) >= int(uniforms[a & 3].w)) {
      array[array[id & 3] & 3] = (uint(max(int(a), int(a))) | (b << (7u & 31)));
      array[d & 3] = typed[(v & id) & 63];
      [forcecase] switch ((a ^ c) & 7) {
      default:
      case 0: {
        u = min(v, (((uniforms[1].z ^ u) & 1) == 0 ? u : uniforms[3].z));
        break;
      }
      case 2: {
        v ^= ((uniforms[1].z ^ 924169786u) & (u < uniforms[2].z ? v : u));
        u = uniforms[2].z;
        break;
      }
      }
    } else {
      u = v;
      [branch] if ((id & 7) < 2) {
        b = max((a + 16777215u), id);
      } else {
        d ^= (uint(int(a) >> (2u & 31)) * (reversebits(b)));
      }
    }
    break;
  }
  default: {
    [forcecase] switch ((b % (1081979897u | 2)) & 7) {
    case 1: {
      [forcecase] switch (array[c & 3] & 7) {
      case 1: {
        b = (uint(abs(int(uint(min(int(b), int(id)))))));
        break;
      }
      case 3: {
        b = array[(d | a) & 3];
        break;
      }
      }
      v ^= v;
      break;
    }
    case 2: {
      [branch] if ((((uniforms[0].z * u) ^ uint(min(int(uniforms[2].z), int(u)))) & 1) == 0) { v = uniforms[1].z; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a ^= ((uniforms[0].z * c) << (0u & 31));
        u += texels.Load(int3((reversebits(v)) & 7, (v << (uniforms[3].z & 31)) & 7, 0)).z;
        b = min((id - id), (c - 1371443346u));
        d ^= (uint(int(d) >> (u & 31)) / ((a + b) | 1));
      } }
      [branch] if ((u & 3) != (uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, v & 7) + 0.5) / 8.0, 0).y)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default: {
      b = id;
      [forcecase] switch (min(uniforms[0].z, uniforms[0].z) & 7) {
      case 2:
      case 0: {
        { uint t = a; a = d; d = t; }
        b = max(u, 2147483648u);
        break;
      }
      case 5: {
        c ^= uniforms[3].z;
        break;
      }
      default: {
        c += array[(a % (2147483647u | 2)) & 3];
        a = uniforms[2].z;
        break;
      }
      case 3: {
        b = (texels.Load(int3(c & 7, d & 7, 0)).y ^ 885882249u);
        break;
      }
      }
      break;
    }
    }
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      a ^= uniforms[(v ^ 2147483647u) & 3].w;
      d += ((i0 % (b | 2)) >> (5u & 31));
      [branch] if (int((uniforms[0].z << (v & 31))) < int(min(v, uniforms[1].z))) {
        [branch] if ((((u >> (i0 & 31)) ^ (uniforms[2].z - u)) & 1) == 0) { break; }
        [branch] if (max(id, 2274600944u) < max(a, 31u)) { break; }
      }
    } }
    break;
  }
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((id & 7) < 6) {
        a += uniforms[(a % (255u | 2)) & 3].w;
        v = (uniforms[uniforms[3].z & 3].w - texels.Load(int3(v & 7, i0 & 7, 0)).w);
        array[uniforms[id & 3].w & 3] = (d / (((id & 7) < 1 ? b : d) | 1));
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        b = a;
      } }
      [branch] if (((array[b & 3] ^ c) & 1) == 0) {
        v += uniforms[(i0 * v) & 3].w;
        v += uniforms[1].z;
        d ^= d;
        b = uint(int((c * b)) >> (641u & 31));
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      u += ((i0 ^ u) ^ 16777215u);
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d = b;
      } }
    } }
    break;
  }
  }
  array[(id * a) & 3] = uint(max(int((b ^ b)), int((d - c))));
  c = uniforms[(c - 546732741u) & 3].w;
  [forcecase] switch ((u & v) & 7) {
  case 1: {
    c += d;
    break;
  }
  case 5:
  default:
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v ^= ((u >= u ? v : i0) + (i0 | u));
    } }
    break;
  }
  case 4:
  case 7: {
    u += (int(u) < int((~uniforms[1].z)) ? u : ((v & 3) != (u & 3) ? v : v));
    break;
  }
  }
  { uint t = d; d = a; a = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
