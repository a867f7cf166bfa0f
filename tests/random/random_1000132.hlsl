cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((reversebits(u)) & 7) {
  case 2: {
    { precise uint t = a; a = t; }
    [branch] if ((((v / (id | 1)) ^ min(id, d)) & 1) == 0) {
      u = uint(int(uniforms[0].z) >> (uint(int(uniforms[2].z) >> (2147483648u & 31)) & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d ^= (((uint(int(uniforms[3].z) >> (2579337020u & 31)) ^ (b + 3628043184u)) & 1) == 0 ? (-d) : (reversebits(c)));
        { precise uint t = (id - array[c & 3]); d ^= t; }
        [branch] if (int(array[d & 3]) < int(max(b, a))) { a += ((id + 16u) ^ (b / (0u | 1))); break; }
      } }
      [branch] if ((((b - d) ^ c) & 1) == 0) {
        d = (b >= id ? (b + uniforms[1].z) : (c + a));
        d ^= (source[d % 42].y / ((reversebits(d)) | 1));
        c ^= ((c >> (682702975u & 31)) >> ((uniforms[1].z * 2147483648u) & 31));
      } else {
        c += typed[id & 63];
        d += (((c + b) & 3) != ((uint(abs(int(a)))) & 3) ? (c ^ a) : uint(int(uniforms[1].z) >> (1129998967u & 31)));
        v ^= (reversebits(uint(int(v) >> (u & 31))));
      }
    } else {
      c = ((u >> (31u & 31)) % ((uniforms[1].z | a) | 2));
    }
    break;
  }
  case 0: {
    { precise uint t = uint(max(int((a % (1u | 2))), int((c + 2874766457u)))); c += t; }
    break;
  }
  case 6: {
    [forcecase] switch (uint(int(v) >> (1461562266u & 31)) & 7) {
    case 7: {
      array[(id | 1628731333u) & 3] = id;
      { precise uint t = (firstbitlow((reversebits(v)))); c += t; }
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        { precise uint t = texels.Load(int3((a - id) & 7, (a ^ a) & 7, 0)).x; d ^= t; }
      } }
      break;
    }
    case 3: {
      array[(id ^ c) & 3] = d;
      break;
    }
    case 0: {
      { uint t = b; b = a; a = t; }
      { uint t = d; d = a; a = t; }
      break;
    }
    }
    break;
  }
  }
  a += (uniforms[id & 3].w % (max(d, a) | 2));
  { precise uint t = (c - uint((float(u & 0xFFFF) * 0.25))); a += t; }
  [forcecase] switch ((u >> (u & 31)) & 7) {
  case 2: {
    { precise uint t = uint(min(int((uniforms[2].z + 3265742766u)), int(1770034360u))); b += t; }
    { precise uint t = (a % ((((a ^ id) & 1) == 0 ? v : d) | 2)); b = t; }
    break;
  }
  case 6: {
    u += (uniforms[3].z * (v - 65u));
    break;
  }
  case 7: {
    array[(reversebits(a)) & 3] = texels.Load(int3((b * 1158881610u) & 7, (c - a) & 7, 0)).y;
    break;
  }
  default: {
    [branch] if (((uint(max(int(a), int(b))) ^ (a * d)) & 1) == 0) {
      { precise uint t = uint(max(int((a * 1483182502u)), int((c + 2611648370u)))); d ^= t; }
      b ^= source[(d < b ? c : c) % 42].z;
    } else {
      [branch] if (int(uniforms[c & 3].w) >= int(array[a & 3])) {
        { uint t = c; c = d; d = t; }
        c = (int(((a & 3) != (a & 3) ? a : uniforms[2].z)) < int((d / (a | 1))) ? texels.Load(int3(b & 7, d & 7, 0)).w : v);
      } else {
        b ^= id;
      }
      { uint t = b; b = c; c = t; }
      u ^= uint(int((int(v) >= int(u) ? uniforms[2].z : u)) >> (3015511424u & 31));
    }
    break;
  }
  case 5: {
    c += (uint(int(image.SampleLevel(nearest, (float2(d & 7, b & 7) + 0.5) / 8.0, 0).y)) & array[d & 3]);
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (((b ^ (id | 4130092666u)) & 1) == 0) { array[(d / (b | 1)) & 3] = (b / (608660950u | 1)); continue; }
      [forcecase] switch ((v >> (2403750214u & 31)) & 7) {
      case 5: {
        { precise uint t = uniforms[1].z; b += t; }
        break;
      }
      case 0: {
        a = ((a ^ 363088645u) / (uint(int(uniforms[3].z) >> (3070135726u & 31)) | 1));
        break;
      }
      default: {
        c ^= ((v << (1163072220u & 31)) << (1184784529u & 31));
        break;
      }
      }
      { [loop] for (uint i2 = 0; i2 < (typed[uniforms[2].y & 15] & 3); ++i2) {
        v += v;
        { precise uint t = uint(min(int(uint(max(int(a), int(5u)))), int((i2 | a)))); c += t; }
        a ^= ((a | 65535u) / (2147483647u | 1));
        { uint t = d; d = b; b = t; }
      } }
      [branch] if (int((a < c ? d : id)) < int((i0 - c))) { continue; }
    } }
    array[(v & a) & 3] = c;
    [branch] if (((raw.Load((c & 63) * 4) ^ (id & 2270715469u)) & 1) == 0) { c += id; continue; }
    { precise uint t = ((b & 193547516u) & typed[b & 63]); c += t; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 4) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 13) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
