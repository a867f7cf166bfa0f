cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(uint(max(int(uniforms[0].z), int(25302194u)))) >= int(uniforms[uniforms[2].z & 3].w)) {
      [forcecase] switch ((b ^ d) & 7) {
      default: {
        a = ((d / (2u | 1)) - 0u);
        a ^= (int(uint(min(int(c), int(c)))) < int((v | uniforms[3].z)) ? uint(max(int(v), int(c))) : uint(max(int(b), int(0u))));
        break;
      }
      case 4: {
        a ^= (c ^ 1527242169u);
        break;
      }
      case 6: {
        [branch] if (d < (u & 2864393219u)) { { uint t = d; d = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += uint(max(int((~a)), int(v)));
        break;
      }
      case 5: {
        [branch] if (((int(uniforms[3].z) >= int(u) ? i0 : i0) & 3) != (uniforms[v & 3].w & 3)) { break; }
        break;
      }
      case 3: {
        array[(firstbitlow(id)) & 3] = min(u, (~b));
        break;
      }
      case 1: {
        array[d & 3] = (-uint(int(id) >> (2147483647u & 31)));
        b = (uniforms[c & 3].w >> (4045669946u & 31));
        break;
      }
      }
    }
    [branch] if (uniforms[u & 3].w < texels.Load(int3(v & 7, i0 & 7, 0)).w) {
      { uint old; InterlockedExchange(slots[id], (d << (c & 31)), old); b ^= old; }
    } else {
      [branch] if ((reversebits(uniforms[0].z)) >= uint(max(int(v), int(v)))) { a ^= uint(int(image.SampleLevel(nearest, (float2((c + b) & 7, (i0 - 2u) & 7) + 0.5) / 8.0, 0).z)); break; }
      u ^= u;
      [branch] if (int(array[c & 3]) >= int(max(b, 3889580616u))) {
        b ^= ((~c) >> (b & 31));
        c += uniforms[(a < id ? v : d) & 3].w;
        c ^= ((a ^ a) * 31u);
        a += uint(int(image.SampleLevel(nearest, (float2(uint(min(int(u), int(d))) & 7, uniforms[b & 3].w & 7) + 0.5) / 8.0, 0).x));
      }
    }
    [branch] if ((uniforms[0].z % (u | 2)) < (reversebits(i0))) {
      array[max(a, a) & 3] = ((id - b) | (c < d ? c : d));
      c ^= id;
    } else {
      { uint old; InterlockedXor(slots[id], (d >> (a & 31)), old); d ^= old; }
    }
    [branch] if (c < uint(min(int(b), int(0u)))) { u = v; continue; }
  } }
  v = uint(min(int((uniforms[2].z << (uniforms[3].z & 31))), int(v)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((firstbitlow(i0)) < min(i0, uniforms[1].z)) { array[(a | c) & 3] = d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch (u & 7) {
    case 1:
    case 2: {
      [branch] if ((u * u) >= uniforms[u & 3].w) { break; }
      a = ((id ^ 957110749u) / (1u | 1));
      break;
    }
    }
    [branch] if (((min(a, id) ^ (countbits(id))) & 1) == 0) {
      [branch] if (int(c) >= int((b / (c | 1)))) { { uint t = a; a = b; b = t; } continue; }
      [branch] if (uint(min(int(c), int(a))) < id) {
        [branch] if (int(uint(min(int(b), int(4289506080u)))) >= int((d ^ id))) { u += ((v ^ i0) ^ uint(int(u) >> (2801531752u & 31))); continue; }
        [branch] if (int((id * id)) < int(id)) { c = (d % (362896102u | 2)); continue; }
        { uint old; InterlockedXor(slots[id], id, old); b ^= old; }
      } else {
        c ^= (uint(max(int(d), int(2u))) << (2195271008u & 31));
        d = (-(c / (v | 1)));
        [branch] if ((((d << (d & 31)) ^ uint(max(int(c), int(a)))) & 1) == 0) { a ^= a; continue; }
        [branch] if (int((c & 1166587760u)) < int((id ^ d))) { v += uint(int((v / (u | 1))) >> (4294967295u & 31)); continue; }
      }
      v ^= uint(max(int((uniforms[2].z < v ? i0 : v)), int(max(i0, u))));
    } else {
      [branch] if (texels.Load(int3(d & 7, id & 7, 0)).z < (c * 1u)) { continue; }
      [branch] if (((c < id ? d : d) & 3) != ((b + i0) & 3)) {
        [branch] if ((((~a) ^ array[b & 3]) & 1) == 0) { break; }
      } else {
        [branch] if (int(u) < int((a | id))) { break; }
        [branch] if (int((u % (v | 2))) < int(max(u, u))) { u += (u & texels.Load(int3(u & 7, v & 7, 0)).x); continue; }
        c ^= array[uint(int(image.SampleLevel(nearest, (float2(b & 7, a & 7) + 0.5) / 8.0, 0).y)) & 3];
      }
      [branch] if (int((v >> (84370432u & 31))) >= int((i0 * uniforms[0].z))) { break; }
    }
    [branch] if (uint(min(int(u), int(uniforms[2].z))) >= uint(max(int(u), int(i0)))) { break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b += (id / (1429931999u | 1));
    a ^= uint(int(c) >> ((firstbitlow(u)) & 31));
    [branch] if (int(uniforms[3].z) >= int((u % (uniforms[0].z | 2)))) { v = ((firstbitlow(u)) + uint(int(image.SampleLevel(nearest, (float2(i0 & 7, i0 & 7) + 0.5) / 8.0, 0).z))); break; }
    [branch] if (u >= max(u, uniforms[3].z)) {
      { uint t = b; b = d; d = t; }
    } else {
      a = ((b / (d | 1)) % (3616643773u | 2));
    }
  } }
  [branch] if ((id & 7) < 5) {
    d += b;
  } else {
    u += (countbits(uint(min(int(u), int(v)))));
    [branch] if (c >= array[c & 3]) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v ^= (i0 ^ (u + uniforms[1].z));
        v ^= uniforms[min(v, v) & 3].w;
        d ^= d;
        d += (max(a, 2094956114u) & (-c));
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((u ^ (firstbitlow(v))) & 1) == 0) { continue; }
        d ^= (~(countbits(b)));
        v = uint(int((uniforms[0].z / (i0 | 1))) >> ((reversebits(u)) & 31));
      } }
      u ^= (countbits(uniforms[u & 3].w));
      a = array[d & 3];
    } else {
      d += uint(min(int(b), int(u)));
    }
    [forcecase] switch ((b << (id & 31)) & 7) {
    case 6: {
      d += max(((id & 7) < 5 ? v : a), (a * 65535u));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b += array[id & 3];
        u += texels.Load(int3(i0 & 7, (uniforms[2].z + uniforms[1].z) & 7, 0)).x;
      } }
      break;
    }
    case 3: {
      [forcecase] switch (uniforms[u & 3].w & 7) {
      case 5: {
        array[(countbits(c)) & 3] = a;
        u = max(v, uint(int(u) >> (v & 31)));
        break;
      }
      default: {
        a ^= ((v / (4294967295u | 1)) >> ((id - c) & 31));
        break;
      }
      case 6:
      case 7: {
        c ^= array[uint(min(int(id), int(361933403u))) & 3];
        d ^= uniforms[2].z;
        break;
      }
      case 3: {
        v = uniforms[uniforms[uniforms[1].z & 3].w & 3].w;
        v += u;
        break;
      }
      case 1: {
        u = v;
        break;
      }
      }
      b = v;
      break;
    }
    case 5: {
      [branch] if (int(uint(max(int(v), int(3804435624u)))) >= int((v | v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default:
    case 1: {
      [branch] if ((id & 7) < 3) {
        { uint t = c; c = b; b = t; }
      } else {
        b ^= uint(min(int((firstbitlow(a))), int((id / (65535u | 1)))));
        d = min(min(a, uniforms[2].z), (c + a));
      }
      break;
    }
    case 2: {
      c ^= (array[uniforms[3].z & 3] * uint(int(image.SampleLevel(nearest, (float2(d & 7, c & 7) + 0.5) / 8.0, 0).w)));
      break;
    }
    }
  }
  array[min(c, id) & 3] = (d | u);
  [branch] if (int((v ^ c)) >= int(d)) {
    c += texels.Load(int3(a & 7, (a & a) & 7, 0)).z;
    d += ((((c << (u & 31)) ^ c) & 1) == 0 ? uniforms[2].z : (b ^ d));
    c = uint(int(image.SampleLevel(nearest, (float2(min(v, d) & 7, (b | c) & 7) + 0.5) / 8.0, 0).w));
    c = max(c, 0u);
  }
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
