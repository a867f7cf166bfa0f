cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += uint(int((v + uniforms[0].z)) >> ((uniforms[2].z | 3567400965u) & 31));
  d ^= ((a % (65535u | 2)) & (id % (a | 2)));
  [forcecase] switch (a & 7) {
  case 3:
  default: {
    v += (int((uniforms[2].z >> (2147483647u & 31))) < int(max(u, 1u)) ? uint(max(int(u), int(u))) : (v - u));
    [branch] if (int(uniforms[uniforms[1].z & 3].w) < int((~uniforms[2].z))) {
      b ^= (c * array[c & 3]);
      a = uniforms[uniforms[d & 3].w & 3].w;
      c = ((c ^ 0u) >> (4294967295u & 31));
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a ^= max(uint(min(int(d), int(2848683843u))), 16777215u);
      } }
      u = ((u << (uniforms[3].z & 31)) & 2u);
      a ^= (uint(min(int(b), int(2506805802u))) + (firstbithigh(id)));
      [forcecase] switch (max(u, v) & 7) {
      default: {
        a += ((c & 4294967295u) / (1329302952u | 1));
        { uint t = b; b = c; c = t; }
        break;
      }
      case 7: {
        array[min(b, b) & 3] = u;
        break;
      }
      case 5: {
        b = ((firstbitlow(b)) * uint(min(int(a), int(953236124u))));
        break;
      }
      }
    }
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch ((a / (c | 1)) & 7) {
      default: {
        c += array[min(a, c) & 3];
        break;
      }
      case 4:
      case 6: {
        u = (uniforms[u & 3].w ^ (uniforms[3].z >> (uniforms[2].z & 31)));
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b = (uint(int(image.SampleLevel(nearest, (float2(id & 7, d & 7) + 0.5) / 8.0, 0).x)) % (1440914252u | 2));
        a = max(c, max(d, a));
      } }
      [branch] if ((firstbithigh(b)) < uint(min(int(uniforms[3].z), int(u)))) { break; }
      [branch] if ((firstbithigh(v)) < (u - 2451588413u)) { continue; }
    } }
    break;
  }
  case 0: {
    a += ((firstbithigh(c)) / ((b % (uniforms[3].z | 2)) | 1));
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(max(d, 3227906961u)) >= int((i0 % (a | 2)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    break;
  }
  case 1: {
    u ^= source[uniforms[uniforms[3].z & 3].w % 42].x;
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((id & 7) < 2) { break; }
    [branch] if ((((countbits(v)) ^ uniforms[uniforms[1].z & 3].w) & 1) == 0) { b = raw.Load(((int(c) >= int(id) ? a : b) & 63) * 4); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        u ^= max((~i0), (u % (uniforms[1].z | 2)));
        [branch] if ((b - d) < uint(min(int(id), int(2021335470u)))) { continue; }
        d ^= ((((c ^ b) & 1) == 0 ? a : id) - 65u);
        [branch] if ((id & 7) < 1) { u += (uniforms[v & 3].w & 3673731608u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      u += uint(min(int((uint(abs(int(i0))))), int(raw.Load((v & 63) * 4))));
      [forcecase] switch (array[a & 3] & 7) {
      case 4: {
        u ^= (uint(int(i1) >> (v & 31)) >> ((countbits(u)) & 31));
        break;
      }
      case 1: {
        [branch] if (uint(max(int(d), int(d))) >= id) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = ((countbits(a)) < (a & 4294967295u) ? (id >= a ? b : d) : uint(max(int(b), int(a))));
        break;
      }
      case 0:
      case 7: {
        [branch] if ((id & 7) < 6) { break; }
        break;
      }
      case 6: {
        [branch] if (int((d * 1773218382u)) < int((b + v))) { break; }
        b += min((c >> (id & 31)), raw.Load((id & 63) * 4));
        break;
      }
      default: {
        u += (raw.Load((uniforms[3].z & 63) * 4) % (670873544u | 2));
        u += (firstbithigh((u % (u | 2))));
        break;
      }
      }
    } }
  } }
  v += ((uint(abs(int(v)))) - (countbits(u)));
  [branch] if (int((u - v)) < int(v)) {
    b = (uint(int(b) >> (id & 31)) & (d >> (id & 31)));
    a ^= min(b, (uint(abs(int(a)))));
    b ^= (d % ((d / (1056412222u | 1)) | 2));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 14) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 25) % 42];
  result[id] = r;
}
