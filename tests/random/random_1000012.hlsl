cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((c & 3) != ((a & c) & 3)) { v += uint(max(int(min(i0, uniforms[1].z)), int(source[i0 % 42].w))); break; }
    [branch] if ((v & 3) != (min(i0, 5u) & 3)) { break; }
    [branch] if (((min(v, 275770780u) ^ (uniforms[1].z / (v | 1))) & 1) == 0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (int((c & 3057440101u)) >= int(max(b, d))) { break; }
      } }
    }
  } }
  u = ((v >> (0u & 31)) & 3810213906u);
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    a += texels.Load(int3(d & 7, (~id) & 7, 0)).x;
  } }
  [forcecase] switch ((~id) & 7) {
  case 0: {
    array[(reversebits(c)) & 3] = ((b % (1058667159u | 2)) & (id - 1u));
    break;
  }
  case 2: {
    [forcecase] switch ((firstbithigh(uniforms[0].z)) & 7) {
    case 5: {
      [branch] if (uint(min(int(v), int(v))) >= uint(min(int(uniforms[2].z), int(v)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default: {
      [branch] if ((((a << (2147483648u & 31)) ^ (((c ^ a) & 1) == 0 ? b : a)) & 1) == 0) {
        { uint t = a; a = c; c = t; }
      }
      c += uint(min(int(a), int(uint(max(int(c), int(c))))));
      break;
    }
    case 2: {
      a = (uint(int(image.SampleLevel(nearest, (float2(c & 7, b & 7) + 0.5) / 8.0, 0).z)) / (d | 1));
      [branch] if ((id & 7) < 5) {
        v ^= uniforms[(v & uniforms[1].z) & 3].w;
        u = ((uniforms[2].z & u) & (u & 255u));
        [branch] if (((reversebits(uniforms[3].z)) & 3) != ((uniforms[3].z / (u | 1)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    }
    [forcecase] switch (uint(int(c) >> (b & 31)) & 7) {
    case 6: {
      array[((c & 3) != (a & 3) ? a : id) & 3] = (array[a & 3] / ((b / (31u | 1)) | 1));
      break;
    }
    case 7: {
      u = uniforms[(uniforms[3].z + u) & 3].w;
      break;
    }
    default: {
      u ^= (reversebits((uint(abs(int(uniforms[1].z))))));
      break;
    }
    case 5:
    case 2: {
      [branch] if ((d & 3) != ((d - b) & 3)) { d ^= uint(int(image.SampleLevel(nearest, (float2((id << (id & 31)) & 7, uint(int(b) >> (2303000788u & 31)) & 7) + 0.5) / 8.0, 0).z)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[uniforms[c & 3].w & 3] = uint(max(int(d), int((c / (a | 1)))));
      break;
    }
    }
    break;
  }
  case 7: {
    v += (~uniforms[0].z);
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v = (countbits(uint(int(u) >> (1091238846u & 31))));
      a += ((~c) << (uniforms[uniforms[3].z & 3].w & 31));
      c = ((((b + d) ^ (~c)) & 1) == 0 ? (d ^ d) : u);
      v = i0;
    } }
    break;
  }
  case 5: {
    v ^= uniforms[(v - u) & 3].w;
    d = ((((id / (c | 1)) ^ (a + id)) & 1) == 0 ? (d + 3704047849u) : min(d, id));
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      a = uint(max(int(((c & 3) != (i0 & 3) ? v : c)), int((a | 1361955937u))));
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        b += (-(firstbitlow(a)));
        v = i2;
        u += ((i0 | i1) >= (v ^ i1) ? (int(u) < int(i2) ? uniforms[3].z : u) : (uniforms[2].z - v));
      } }
      u = (~uniforms[i1 & 3].w);
    } }
    [branch] if ((((i0 / (611811393u | 1)) ^ (uniforms[2].z / (3263674048u | 1))) & 1) == 0) {
      [forcecase] switch ((v ^ i0) & 7) {
      case 4: {
        a = ((d | d) << (4081489114u & 31));
        break;
      }
      case 5: {
        v += u;
        break;
      }
      case 0:
      default: {
        [branch] if ((id & 7) < 5) { d = ((a * c) | array[i0 & 3]); break; }
        break;
      }
      }
    } else {
      [branch] if ((id & 7) < 3) { c = (c / ((a ^ b) | 1)); break; }
      b = (b - uniforms[id & 3].w);
      b = ((reversebits(c)) << (uint(min(int(c), int(b))) & 31));
      v = i0;
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
