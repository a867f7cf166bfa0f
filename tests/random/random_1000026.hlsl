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
  [forcecase] switch ((c & 1600713818u) & 7) {
  case 0: {
    [branch] if (int((d % (d | 2))) < int(uint(max(int(a), int(d))))) {
      array[(u & 31u) & 3] = ((id ^ d) % (4199279629u | 2));
      c += (max(id, a) + uint(max(int(id), int(a))));
    } else {
      u ^= ((uint(abs(int(uniforms[1].z)))) | 0u);
      c ^= (c * 2u);
      [branch] if (((u ^ uniforms[u & 3].w) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    c = ((c ^ 0u) >> (4294967295u & 31));
    break;
  }
  case 1:
  case 7: {
    [branch] if ((v & 16777215u) >= (uniforms[2].z << (uniforms[0].z & 31))) { u ^= max(uint(min(int(uniforms[3].z), int(16777215u))), 1774036906u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    a ^= ((b + d) ^ uint(max(int(d), int(3450566094u))));
    break;
  }
  case 6:
  default: {
    [branch] if ((id ^ id) < id) {
      v += (firstbitlow((u | u)));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b += a;
        b += (((c * b) & 3) != (uint(min(int(a), int(953236124u))) & 3) ? (d - 4038796669u) : (d - a));
        a += uint(min(int((firstbithigh(c))), int(1577204065u)));
        u = ((v << (i0 & 31)) + 77750215u);
      } }
      [forcecase] switch ((a % (255u | 2)) & 7) {
      default: {
        v = uniforms[2].z;
        break;
      }
      case 5: {
        c ^= ((((a / (2844849881u | 1)) ^ c) & 1) == 0 ? max(d, a) : a);
        array[(d ^ 1194438691u) & 3] = uint(int(image.SampleLevel(nearest, (float2((a >> (v & 31)) & 7, (a - 1u) & 7) + 0.5) / 8.0, 0).x));
        break;
      }
      case 0: {
        [branch] if (int(uniforms[a & 3].w) < int((countbits(c)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += (reversebits((v - 2675985364u)));
        break;
      }
      case 3: {
        u = (v + (u | u));
        v ^= texels.Load(int3((u - 4239403173u) & 7, uniforms[v & 3].w & 7, 0)).x;
        break;
      }
      case 1: {
        array[uint(max(int(id), int(c))) & 3] = b;
        break;
      }
      }
      [branch] if ((id & 7) < 2) { array[array[b & 3] & 3] = d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      b ^= array[uint(max(int(c), int(b))) & 3];
    } }
    break;
  }
  case 2: {
    d += typed[(countbits(b)) & 63];
    u += (uniforms[1].z << (max(u, v) & 31));
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((a < b ? b : id)) < int(typed[a & 63])) { break; }
  } }
  u ^= (-uniforms[3].z);
  v ^= uniforms[max(v, v) & 3].w;
  u += (~u);
  u += uint(min(int((uint(abs(int(v))))), int(raw.Load((u & 63) * 4))));
  [branch] if (((typed[id & 63] ^ uint(min(int(a), int(38975652u)))) & 1) == 0) {
    [branch] if ((uniforms[2].z % (uniforms[3].z | 2)) < u) {
      [branch] if (uint(max(int(d), int(d))) >= id) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a = ((countbits(a)) < (a & 4294967295u) ? (id >= a ? b : d) : uint(max(int(b), int(a))));
      u = (source[v % 42].w + (reversebits(u)));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (((uniforms[1].z & 3) != (v & 3) ? uniforms[3].z : uniforms[2].z) < (i0 & 2520393188u)) { break; }
        [branch] if (int((d | 1818902061u)) < int(d)) { break; }
        v ^= uint(min(int((int(v) < int(v) ? v : uniforms[0].z)), int(4294967295u)));
        u ^= u;
      } }
    } else {
      b = uint(max(int(c), int(uint(max(int(b), int(c))))));
      v = (int(uniforms[v & 3].w) >= int((u | uniforms[1].z)) ? uint(min(int(u), int(1862213804u))) : (uint(abs(int(uniforms[1].z)))));
      d = (uint(int(id) >> (a & 31)) + (b * a));
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      d = (firstbitlow((int(b) >= int(c) ? id : i0)));
      v = i0;
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 41) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 3) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
