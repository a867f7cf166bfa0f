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
  [branch] if (((a & 1312701392u) & 3) != ((id - c) & 3)) {
    [forcecase] switch ((v >> (a & 31)) & 7) {
    default: {
      [branch] if (int((((v ^ c) & 1) == 0 ? c : a)) < int(uniforms[d & 3].w)) {
        array[(d * a) & 3] = ((u << (a & 31)) >> ((countbits(c)) & 31));
        a += uint(min(int(uint(min(int(d), int(u)))), int(d)));
        u ^= max(uniforms[3].z, (uniforms[1].z % (uniforms[2].z | 2)));
        a = d;
      }
      break;
    }
    case 7: {
      v = ((u << (uniforms[1].z & 31)) * (uniforms[2].z / (65535u | 1)));
      a = (-(b * a));
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u ^= v;
      } }
      [forcecase] switch (id & 7) {
      case 1:
      case 7:
      case 0: {
        c += uniforms[1].z;
        break;
      }
      case 6: {
        u += (u - (uniforms[3].z ^ uniforms[0].z));
        u = uniforms[0].z;
        break;
      }
      }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      b ^= ((c * id) >= uniforms[0].z ? (i0 | 2508181361u) : uint(max(int(c), int(583580658u))));
    } }
    [branch] if ((u & 4226110780u) < (reversebits(uniforms[1].z))) {
      [branch] if (int(v) < int((firstbithigh(d)))) {
        b ^= (-(v % (id | 2)));
        u = (~uniforms[1].z);
      }
    } else {
      v += (u >> (uint(int(v) >> (2958368534u & 31)) & 31));
      b ^= ((uniforms[3].z * d) * 1u);
      c ^= ((d ^ b) << (2645695830u & 31));
    }
  } else {
    [branch] if (((a ^ uniforms[3].z) & 1) == 0) {
      u = (int(uniforms[3].z) >= int(uint(max(int(uniforms[0].z), int(v)))) ? (uniforms[0].z >= v ? uniforms[3].z : uniforms[2].z) : (u | v));
      array[(d * 16u) & 3] = (firstbithigh((a << (2656509254u & 31))));
      c ^= array[min(v, d) & 3];
    } else {
      [branch] if (int((d - a)) < int(uniforms[1].z)) {
        v ^= (int(u) < int(uniforms[0].z) ? v : (uniforms[2].z << (3789395382u & 31)));
      }
    }
    b ^= ((c & 950444258u) << (raw.Load((v & 63) * 4) & 31));
    u ^= uint(min(int(uniforms[v & 3].w), int(2147483648u)));
    [forcecase] switch (uniforms[v & 3].w & 7) {
    case 6: {
      [forcecase] switch (uint(max(int(c), int(31u))) & 7) {
      case 0: {
        u += ((u * 2659787204u) & 4060107555u);
        d ^= ((c << (id & 31)) % (uniforms[0].z | 2));
        break;
      }
      case 5: {
        array[(c & 65535u) & 3] = b;
        v += (~uint(int(image.SampleLevel(nearest, (float2(u & 7, v & 7) + 0.5) / 8.0, 0).y)));
        break;
      }
      default: {
        u ^= max((reversebits(uniforms[0].z)), uniforms[u & 3].w);
        break;
      }
      case 2: {
        { uint t = c; c = d; d = t; }
        break;
      }
      }
      d += ((uint(min(int(d), int(c))) & 3) != (uint(min(int(b), int(id))) & 3) ? uint(max(int(b), int(id))) : uint(min(int(u), int(3150024795u))));
      break;
    }
    case 3: {
      [branch] if (u < raw.Load((b & 63) * 4)) {
        array[(id | 3513071658u) & 3] = uint(max(int((b & 7u)), int(uint(min(int(d), int(id))))));
      }
      break;
    }
    default:
    case 5: {
      [branch] if ((d % (d | 2)) < min(b, 2u)) {
        u = uint(int(image.SampleLevel(nearest, (float2((uniforms[2].z << (u & 31)) & 7, (v << (uniforms[0].z & 31)) & 7) + 0.5) / 8.0, 0).w));
        v ^= ((uniforms[0].z - uniforms[2].z) - 549512289u);
      }
      break;
    }
    case 7: {
      [branch] if (int((b < id ? a : id)) >= int((int(a) < int(b) ? a : id))) {
        u ^= (firstbithigh(texels.Load(int3(uniforms[0].z & 7, u & 7, 0)).x));
        array[array[c & 3] & 3] = (b << (array[a & 3] & 31));
      }
      [branch] if (int((v >> (uniforms[2].z & 31))) >= int(uniforms[u & 3].w)) {
        v ^= (int((u >= v ? uniforms[1].z : u)) < int((v << (uniforms[2].z & 31))) ? uint(int(u) >> (v & 31)) : uint(min(int(v), int(v))));
      } else {
        d ^= (uint(int(a) >> (b & 31)) - uniforms[d & 3].w);
      }
      break;
    }
    case 0: {
      a += (id << ((reversebits(d)) & 31));
      break;
    }
    }
  }
  [forcecase] switch (raw.Load((uniforms[2].z & 63) * 4) & 7) {
  default: {
    [branch] if ((c & 3) != (min(uniforms[3].z, 65535u) & 3)) { d = v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 0:
  case 6: {
    [branch] if ((uniforms[0].z & 3) != (uniforms[0].z & 3)) {
      a += (int((c & b)) >= int(((id & 7) < 5 ? b : c)) ? (b & id) : (uint(abs(int(v)))));
      d ^= (countbits((int(id) < int(id) ? a : c)));
    } else {
      v += (uint(max(int(uniforms[1].z), int(v))) ^ (u + uniforms[1].z));
      b = id;
      [forcecase] switch (array[id & 3] & 7) {
      case 2: {
        array[(a + uniforms[1].z) & 3] = min(uint(max(int(b), int(u))), (((b ^ id) & 1) == 0 ? id : u));
        [branch] if ((~a) >= (d / (c | 1))) { v ^= (uint(int(u) >> (uniforms[0].z & 31)) << (4125235760u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        { uint t = c; c = b; b = t; }
        { uint t = b; b = c; c = t; }
        break;
      }
      case 3: {
        { uint t = c; c = b; b = t; }
        c = (array[b & 3] >= (-b) ? (b % (2147483647u | 2)) : uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, b & 7) + 0.5) / 8.0, 0).x)));
        break;
      }
      case 1: {
        a += ((d | d) < (id << (c & 31)) ? uint(int(c) >> (b & 31)) : u);
        break;
      }
      case 6: {
        u = ((v + 3134997218u) | 65817958u);
        a ^= uniforms[0].z;
        break;
      }
      }
      { uint t = b; b = d; d = t; }
    }
    c += b;
    break;
  }
  }
  u += uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, (v & v) & 7) + 0.5) / 8.0, 0).y));
  [branch] if ((((~d) ^ uint(max(int(a), int(255u)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint t = b; b = d; d = t; }
  [branch] if ((((countbits(d)) ^ d) & 1) == 0) {
    v ^= v;
    [branch] if (int((uint(abs(int(d))))) >= int((uint(abs(int(c)))))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (((uint(min(int(v), int(uniforms[2].z))) ^ (uniforms[2].z & i0)) & 1) == 0) { break; }
        c = uniforms[v & 3].w;
        a ^= uint(min(int((d * d)), int(source[d % 42].w)));
      } }
      [branch] if (uniforms[1].z >= (countbits(u))) {
        array[(a - 2482250381u) & 3] = uint(min(int(u), int((id / (1394022907u | 1)))));
        array[uniforms[a & 3].w & 3] = max(uint(max(int(id), int(64465771u))), (uniforms[1].z * 3394530996u));
        v ^= (uint(min(int(uniforms[0].z), int(1488509609u))) ^ ((v & 3) != (uniforms[0].z & 3) ? v : u));
      } else {
        d = (reversebits((uniforms[0].z & 255u)));
        a += ((d - id) + (v - 1389352470u));
        c += uint(max(int(((id & 7) < 1 ? a : uniforms[3].z)), int((((c ^ b) & 1) == 0 ? b : d))));
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        v += (int(u) < int(u) ? (i0 << (u & 31)) : (u | u));
        v += texels.Load(int3((u ^ 391550360u) & 7, (u ^ 255u) & 7, 0)).z;
        [branch] if (a < (id < c ? d : d)) { continue; }
        a = (array[a & 3] % (b | 2));
      } }
      { uint t = a; a = b; b = t; }
    } else {
      { uint t = d; d = a; a = t; }
    }
    d += id;
  }
  v += (~texels.Load(int3(v & 7, u & 7, 0)).y);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
