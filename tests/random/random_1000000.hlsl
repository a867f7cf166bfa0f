cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      v += uint(min(int((firstbitlow(uniforms[2].z))), int(uint(min(int(u), int(i0))))));
      u = uniforms[1].z;
    } }
    [forcecase] switch ((b | 4294967280u) & 7) {
    default: {
      u ^= uint(max(int((firstbithigh(u))), int(636130196u)));
      array[b & 3] = max((b - 2521958930u), 5u);
      break;
    }
    case 7: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        d += ((firstbitlow(id)) >> (array[u & 3] & 31));
      } }
      break;
    }
    case 1: {
      [branch] if (int((a << (a & 31))) < int(id)) {
        a = (uint(int(image.SampleLevel(nearest, (float2(c & 7, id & 7) + 0.5) / 8.0, 0).x)) << (id & 31));
      } else {
        a ^= uint(min(int((-a)), int(array[a & 3])));
      }
      break;
    }
    case 3:
    case 0: {
      [branch] if (int((d - 3910694280u)) < int(uint(int(image.SampleLevel(nearest, (float2(b & 7, id & 7) + 0.5) / 8.0, 0).x)))) { u += uint(min(int((int(v) >= int(uniforms[0].z) ? v : v)), int(2227856076u))); break; }
      [forcecase] switch ((c * u) & 7) {
      case 5:
      case 1:
      default: {
        u = uint(int(image.SampleLevel(nearest, (float2((v >> (uniforms[1].z & 31)) & 7, (v * uniforms[0].z) & 7) + 0.5) / 8.0, 0).x));
        break;
      }
      case 3: {
        u += i0;
        break;
      }
      case 4:
      case 2: {
        [branch] if (uint(int(u) >> (4294967295u & 31)) >= (d * 1146162163u)) { u += (reversebits(min(v, v))); break; }
        d ^= ((b + 1727641277u) | (b & a));
        break;
      }
      }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if ((v & 3) != (uniforms[d & 3].w & 3)) {
        u ^= uint(max(int((u % (v | 2))), int((i0 >> (uniforms[2].z & 31)))));
        u = i1;
        [branch] if (((a & d) & 3) != ((id * a) & 3)) { break; }
      }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        a ^= uint(min(int(array[id & 3]), int((c % (1720818323u | 2)))));
        [branch] if ((uint(max(int(i2), int(i2))) & 3) != ((u >> (4071025210u & 31)) & 3)) { u = ((i2 * i2) ^ (v | 3928220396u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((id & 7) < 2) { break; }
      } }
      [branch] if ((id & 7) < 1) { break; }
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((((b ^ d) ^ (a | b)) & 1) == 0) { continue; }
  } }
  [branch] if (int((u ^ u)) < int(uint(int(image.SampleLevel(nearest, (float2(uniforms[3].z & 7, u & 7) + 0.5) / 8.0, 0).z)))) {
    [branch] if ((((firstbithigh(v)) ^ uniforms[3].z) & 1) == 0) {
      [branch] if (a < a) {
        v = uniforms[(int(uniforms[1].z) >= int(u) ? uniforms[1].z : v) & 3].w;
        c += ((d * a) / (2365225696u | 1));
      } else {
        a = a;
        c = c;
        array[uint(min(int(b), int(a))) & 3] = (~uint(int(id) >> (a & 31)));
      }
      [forcecase] switch (min(d, a) & 7) {
      case 2: {
        a = (b | (c >= b ? b : d));
        u += uniforms[3].z;
        break;
      }
      case 6:
      default: {
        d ^= (id << (uint(int(image.SampleLevel(nearest, (float2(c & 7, d & 7) + 0.5) / 8.0, 0).y)) & 31));
        break;
      }
      }
      [branch] if ((((int(uniforms[0].z) >= int(v) ? u : uniforms[2].z) ^ (u * v)) & 1) == 0) {
        a ^= d;
      }
    } else {
      a = (firstbitlow(uint(min(int(id), int(b)))));
      a ^= ((id & 7) < 5 ? (id >> (32u & 31)) : uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, d & 7) + 0.5) / 8.0, 0).w)));
      a = (a << (16777215u & 31));
      [branch] if (((b | 2421321269u) & 3) != (((id & 7) < 4 ? u : a) & 3)) {
        u += uint(min(int((-v)), int((uniforms[3].z ^ 16777215u))));
      }
    }
    u ^= ((reversebits(uniforms[3].z)) >> (uniforms[v & 3].w & 31));
    c = (reversebits(texels.Load(int3(d & 7, d & 7, 0)).y));
  } else {
    a += (firstbitlow((b >> (3616542972u & 31))));
  }
  [branch] if (int(d) >= int((uint(abs(int(c)))))) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((((v << (16777215u & 31)) ^ (u % (i0 | 2))) & 1) == 0) {
        [branch] if (((min(id, 3199209226u) ^ max(c, b)) & 1) == 0) { continue; }
        u += (i0 >> ((i0 - 16u) & 31));
        [branch] if ((uint(int(image.SampleLevel(nearest, (float2(a & 7, id & 7) + 0.5) / 8.0, 0).w)) & 3) != (b & 3)) { v += ((uniforms[1].z % (64u | 2)) << ((u * 712346011u) & 31)); continue; }
      }
    } }
    c ^= c;
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v ^= i0;
        [branch] if (int((d * a)) < int(min(d, 3650059098u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((v * 3778981749u) < i0) { continue; }
        u += (countbits((uniforms[2].z & 3764680322u)));
      } }
      [forcecase] switch ((a >= id ? c : b) & 7) {
      case 5: {
        c = uint(max(int((d ^ 3918710124u)), int((a + 4270131934u))));
        break;
      }
      default: {
        b ^= ((b ^ 3606940815u) & 3984685965u);
        break;
      }
      case 3: {
        d = d;
        break;
      }
      case 7: {
        d += ((u + id) * a);
        break;
      }
      case 2: {
        [branch] if (((uint(max(int(id), int(uniforms[2].z))) ^ max(b, 2038856765u)) & 1) == 0) { break; }
        d += b;
        break;
      }
      case 0: {
        array[min(d, a) & 3] = ((b << (2147483648u & 31)) ^ 3u);
        [branch] if (((v & 3) != (i0 & 3) ? uniforms[3].z : u) >= (uint(abs(int(v))))) { break; }
        break;
      }
      }
    } }
  }
  v += v;
  u += min((countbits(v)), 1027961467u);
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int(uniforms[a & 3].w) >= int(b)) { d += ((d | 65u) % ((d >= b ? b : a) | 2)); break; }
    [branch] if (int((((d ^ c) & 1) == 0 ? a : b)) >= int(uint(int(image.SampleLevel(nearest, (float2(u & 7, id & 7) + 0.5) / 8.0, 0).w)))) {
      c += uniforms[(countbits(b)) & 3].w;
      [forcecase] switch ((i0 ^ i0) & 7) {
      case 7:
      case 1:
      case 6: {
        d ^= v;
        c ^= uint(min(int(uint(min(int(c), int(c)))), int(1u)));
        break;
      }
      case 4: {
        b ^= a;
        array[(int(a) < int(b) ? uniforms[0].z : id) & 3] = array[id & 3];
        break;
      }
      case 3: {
        u = (uniforms[i0 & 3].w * u);
        break;
      }
      }
      u = uniforms[2].z;
      d += uint(int((u * b)) >> (i0 & 31));
    } else {
      b = c;
      d = (min(a, 16777215u) >> (16u & 31));
    }
    u ^= u;
    [branch] if (v < (v / (2334066418u | 1))) {
      a += uint(int((a & a)) >> (2147483647u & 31));
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 2) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 27) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
