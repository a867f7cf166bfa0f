cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = d; d = c; c = t; }
  [branch] if (int((countbits(c))) >= int(uint(max(int(id), int(uniforms[0].z))))) {
    d ^= (uint(int(a) >> (2147483647u & 31)) / ((firstbithigh(b)) | 1));
    [branch] if (int((c / (802099052u | 1))) >= int(texels.Load(int3(c & 7, id & 7, 0)).y)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    c = b;
    [forcecase] switch (texels.Load(int3(c & 7, d & 7, 0)).w & 7) {
    case 5: {
      [forcecase] switch ((uniforms[1].z / (3630235232u | 1)) & 7) {
      case 4: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 5: {
        [branch] if ((reversebits(d)) >= (uint(abs(int(b))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += (d < (d & id) ? (a + id) : a);
        break;
      }
      default: {
        { precise uint t = ((c << (31u & 31)) | ((id & 7) < 6 ? b : u)); b += t; }
        { precise uint t = uniforms[d & 3].w; c = t; }
        break;
      }
      case 1: {
        b += v;
        c ^= b;
        break;
      }
      case 7: {
        array[uint(int(a) >> (c & 31)) & 3] = (reversebits((v | a)));
        break;
      }
      }
      break;
    }
    case 6:
    case 4: {
      c ^= ((id & 7) < 6 ? (id ^ 641u) : array[id & 3]);
      break;
    }
    case 1: {
      v += max(u, (u & 65535u));
      break;
    }
    case 3: {
      { precise uint t = ((id < d ? a : b) | uint(max(int(c), int(d)))); d ^= t; }
      break;
    }
    }
    [branch] if ((id & 7) < 6) {
      d = ((c % (d | 2)) - 5u);
    } else {
      { uint t = a; a = c; c = t; }
      d ^= (~id);
      { precise uint t = uint(max(int((a - v)), int(31u))); d += t; }
      [branch] if (int(uint(min(int(id), int(3507396962u)))) >= int((a >> (d & 31)))) {
        { precise uint t = (array[c & 3] * 34927739u); c ^= t; }
        array[uint(int(image.SampleLevel(nearest, (float2(id & 7, d & 7) + 0.5) / 8.0, 0).x)) & 3] = array[uint(max(int(v), int(32u))) & 3];
        c ^= (((a % (525590770u | 2)) & 3) != ((b + c) & 3) ? uint(max(int(a), int(3898365607u))) : (id << (2334171168u & 31)));
      } else {
        { precise uint t = (min(id, id) >= a ? min(d, id) : d); d += t; }
        d = (~(id >> (a & 31)));
        d ^= ((c % (uniforms[2].z | 2)) >> (uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, a & 7) + 0.5) / 8.0, 0).x)) & 31));
        b += d;
      }
    }
    [branch] if (((id / (183874934u | 1)) & 3) != (array[b & 3] & 3)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += id;
        { precise uint t = u; c = t; }
      } }
      b ^= (((id & 7) < 2 ? id : d) ^ b);
      array[(~b) & 3] = ((uniforms[1].z >> (7u & 31)) < (u >= a ? id : id) ? c : min(a, b));
    }
  }
  a ^= ((-u) < a ? (d + 64u) : (id / (u | 1)));
  [branch] if (uint(int(c) >> (c & 31)) >= (b % (2u | 2))) {
    [forcecase] switch ((v ^ u) & 7) {
    case 6: {
      [branch] if (int(c) >= int(v)) {
        array[(id << (2986429949u & 31)) & 3] = (max(b, c) | uint(int(id) >> (a & 31)));
        { precise uint t = array[(d - 2616586514u) & 3]; a ^= t; }
        v ^= ((reversebits(v)) * 1u);
        c = uint(min(int(id), int(2u)));
      }
      [branch] if (b >= (b >= a ? c : a)) {
        [branch] if ((d ^ 5u) >= (-a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = max((b * v), (d & 178188193u)); b += t; }
      }
      break;
    }
    case 5:
    default:
    case 2: {
      [forcecase] switch ((v & 16u) & 7) {
      case 4: {
        d = uint(max(int((b + 3138479641u)), int(255u)));
        d ^= (int((a / (4294967280u | 1))) >= int((c << (c & 31))) ? (c >= u ? a : v) : (int(d) < int(uniforms[0].z) ? b : v));
        break;
      }
      case 7:
      case 0: {
        [branch] if (uint(max(int(a), int(a))) >= (firstbitlow(b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3:
      case 1: {
        [branch] if (int((((b ^ id) & 1) == 0 ? a : b)) >= int(id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        [branch] if (uint(min(int(u), int(v))) >= uniforms[3].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = ((d | 82686707u) >= a ? (d | 1303626624u) : min(id, b));
        break;
      }
      }
      break;
    }
    }
    array[max(a, id) & 3] = c;
  } else {
    [branch] if ((id & 7) < 3) {
      { precise uint t = max((~b), (countbits(d))); b ^= t; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((((i0 & uniforms[2].z) ^ i0) & 1) == 0) { break; }
        [branch] if (int(uniforms[0].z) >= int(i0)) { { precise uint t = (float(int(d)) < max(image.SampleLevel(nearest, (float2(u & 7, id & 7) + 0.5) / 8.0, 0).z, image.SampleLevel(nearest, (float2(c & 7, u & 7) + 0.5) / 8.0, 0).z) ? d : 603131081u); a += t; } continue; }
      } }
    } else {
      a ^= id;
    }
    array[uint(int(image.SampleLevel(nearest, (float2(d & 7, b & 7) + 0.5) / 8.0, 0).y)) & 3] = (~(((id ^ v) & 1) == 0 ? a : d));
  }
  { uint t = d; d = a; a = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 19) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 30) % 42];
  result[id] = r;
}
