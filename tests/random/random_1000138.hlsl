// Compiled without optimisation.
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
  { precise uint t = uint(int(((image.SampleLevel(nearest, (float2(b & 7, d & 7) + 0.5) / 8.0, 0).z * float(a) + asfloat(c)) + (-float(int(id)))))); d += t; }
  [branch] if (v >= (firstbithigh(id))) {
    [branch] if (int((b % (5u | 2))) >= int((d << (d & 31)))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d = b;
        { precise uint t = asuint(clamp((float(int(c)) + (asfloat(b) * (float(id & 0xFFFF) * 0.25))), -1e30, 1e30)); a ^= t; }
        b = (((a ^ min(u, b)) & 1) == 0 ? (d + 945425290u) : array[c & 3]);
      } }
      [branch] if (uint(min(int(d), int(1214936330u))) < (a + 4294967295u)) {
        u ^= ((v % (uniforms[3].z | 2)) + (uniforms[1].z ^ u));
        { precise uint t = uint(int(((frac(abs(image.SampleLevel(nearest, (float2(a & 7, u & 7) + 0.5) / 8.0, 0).x))) * (asfloat(id) + float(a))))); c = t; }
        a = ((firstbithigh(a)) * id);
      } else {
        { precise uint t = uint(int((id % (2943095406u | 2))) >> (((id & 7) < 6 ? c : d) & 31)); c = t; }
        [branch] if (((uint(max(int(c), int(64u))) ^ (c / (c | 1))) & 1) == 0) { { precise uint t = uint(int((float(b) * float(int(b)) + float(c)))); a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u = max(uniforms[2].z, 2812401234u);
      }
    }
    [forcecase] switch ((uniforms[1].z < c ? u : id) & 7) {
    case 6:
    case 2: {
      [branch] if ((((((u ^ v) & 1) == 0 ? v : u) ^ (u >> (2827024221u & 31))) & 1) == 0) {
        array[(id & d) & 3] = array[(id + b) & 3];
        a += uint(int(min(uniforms[2].z, id)) >> ((a / (d | 1)) & 31));
      }
      break;
    }
    default:
    case 5: {
      d += (min(b, a) << ((b + c) & 31));
      c ^= d;
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(b & 7, a & 7) + 0.5) / 8.0, 0).w))) >= int((v * b))) {
        [branch] if ((((countbits(v)) ^ uniforms[v & 3].w) & 1) == 0) { { precise uint t = ((min(float(int(u)), float(d)) + (image.SampleLevel(nearest, (float2(c & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).z + float(c))) <= float(i0) ? d : 4294967280u); b += t; } continue; }
        array[(d + b) & 3] = u;
        [branch] if ((((i0 ^ uniforms[1].z) ^ (v << (1u & 31))) & 1) == 0) { continue; }
        array[(d * d) & 3] = u;
      } else {
        { precise uint t = ((a - id) * uint(min(int(d), int(2531049084u)))); d += t; }
        [branch] if (int(max(v, i0)) < int((uniforms[2].z ^ i0))) { { precise uint t = uint((max(float(int(u)), float(int(a))) + asfloat(v))); d = t; } break; }
        b += (uniforms[i0 & 3].w | min(d, 867796615u));
      }
      [branch] if (((c << (i0 & 31)) & 3) != ((((b ^ b) & 1) == 0 ? d : id) & 3)) {
        b ^= b;
        [branch] if (int(max(i0, u)) >= int((i0 | i0))) { { precise uint t = uniforms[d & 3].w; a ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += a;
        [branch] if ((v & 3) != ((int(i0) >= int(uniforms[1].z) ? i0 : u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = uint(min((saturate(float(id))), max((-float(int(b))), (floor(asfloat(d)))))); a += t; }
        d = (~array[d & 3]);
      }
      [branch] if ((c - 1u) < (d >= c ? id : d)) {
        a += (int(texels.Load(int3(id & 7, a & 7, 0)).w) < int((int(c) < int(b) ? c : v)) ? (u << (b & 31)) : max(a, a));
        d ^= uint(min(int(c), int(b)));
        [branch] if (uint(max(int(a), int(a))) >= (firstbitlow(b))) { break; }
        [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        v ^= (i0 + 3688208911u);
        array[(d % (437205381u | 2)) & 3] = c;
        { uint t = c; c = b; b = t; }
        [branch] if ((id & 7) < 6) { break; }
      }
      [branch] if ((id >= a ? a : b) < texels.Load(int3(id & 7, id & 7, 0)).z) { v ^= i0; break; }
    } }
  } else {
    { precise uint t = asuint(clamp((abs((float(b) * (float(c & 0xFFFF) * 0.25) + float(c)))), -1e30, 1e30)); b += t; }
  }
  [branch] if ((((firstbithigh(u)) ^ (uint(abs(int(v))))) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (c < min(u, u)) { c = id; break; }
      [branch] if (((b * c) & 3) != (id & 3)) { continue; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a = uint(int(image.SampleLevel(nearest, (float2((d / (a | 1)) & 7, d & 7) + 0.5) / 8.0, 0).w));
      } }
      c ^= uint(max(int(id), int((d & 2304525988u))));
    } }
    b += array[(-v) & 3];
    { precise uint t = ((a / (c | 1)) | 3940500489u); a = t; }
  } else {
    [branch] if (((uint(min(int(d), int(65u))) ^ array[uniforms[1].z & 3]) & 1) == 0) {
      [forcecase] switch ((b & 32u) & 7) {
      default: {
        c ^= ((id * b) & 2481613197u);
        { precise uint t = uint((-(ceil((float(uniforms[2].z & 0xFFFF) * 0.25))))); c = t; }
        break;
      }
      case 3: {
        array[v & 3] = uint(max(int((b - 2846478939u)), int((firstbithigh(c)))));
        break;
      }
      case 2: {
        c += (countbits(min(uniforms[3].z, 7u)));
        array[(c >> (16u & 31)) & 3] = ((id | id) | (-id));
        break;
      }
      }
      array[(~c) & 3] = ((d ^ 32u) << (147698622u & 31));
    }
    { precise uint t = uint(float(d)); c ^= t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch (array[d & 3] & 7) {
      case 2: {
        b += ((a << (a & 31)) >> (460008566u & 31));
        { uint t = d; d = a; a = t; }
        break;
      }
      default: {
        { precise uint t = ((float(id & 0xFFFF) * 0.25) < (-asfloat(d)) ? v : 3u); c ^= t; }
        break;
      }
      case 6: {
        c ^= a;
        break;
      }
      case 1: {
        { precise uint t = uint((max(float(int(uniforms[0].z)), 3.25) + (float(id) * asfloat(id)))); b = t; }
        break;
      }
      }
      { precise uint t = uint((saturate(min(asfloat(d), 0.5)))); b ^= t; }
    } }
    a ^= array[(a * d) & 3];
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int(d) >= int((firstbitlow(d)))) { break; }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        [branch] if ((c / (770712280u | 1)) >= (u | c)) { continue; }
        [branch] if (int((uint(abs(int(i1))))) < int((((uniforms[1].z ^ u) & 1) == 0 ? i1 : i0))) { continue; }
        [branch] if ((b >> (b & 31)) >= v) { d += uint(min(int(b), int(619008315u))); break; }
      } }
    } }
    array[(b & a) & 3] = (a - (c * 255u));
    [forcecase] switch (min(a, 255u) & 7) {
    case 4: {
      [branch] if (uint(int(i0) >> (a & 31)) >= uint(min(int(b), int(id)))) {
        v += (uniforms[3].z / (uniforms[3].z | 1));
        [branch] if ((((d | id) ^ (firstbithigh(c))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        d = v;
      }
      { precise uint t = id; b += t; }
      break;
    }
    case 7: {
      v ^= uint(min(int((v + i0)), int((i0 * 176387521u))));
      [branch] if ((texels.Load(int3(u & 7, uniforms[0].z & 7, 0)).w & 3) != (max(u, uniforms[1].z) & 3)) {
        c ^= (array[id & 3] & array[uniforms[2].z & 3]);
      } else {
        [branch] if ((((-id) ^ uint(int(a) >> (2358923313u & 31))) & 1) == 0) { b ^= (max(id, id) - 32u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (c >= (i0 * id)) { break; }
        c ^= uint(max(int(array[b & 3]), int(b)));
        v = ((u - i0) ^ (uniforms[3].z % (255u | 2)));
      }
      break;
    }
    case 5: {
      [forcecase] switch (uint(int(u) >> (i0 & 31)) & 7) {
      case 3: {
        [branch] if (int((c / (0u | 1))) >= int((d - id))) { c += d; break; }
        break;
      }
      case 4: {
        { precise uint t = (((float(b & 0xFFFF) * 0.25) >= -1.0 ? id : 2685183216u) * (id >> (c & 31))); b += t; }
        c ^= uint(int(a) >> (449798172u & 31));
        break;
      }
      case 6: {
        a ^= (reversebits((a ^ id)));
        array[max(u, b) & 3] = array[d & 3];
        break;
      }
      default: {
        b += ((b / (uniforms[1].z | 1)) | 2147483647u);
        break;
      }
      case 7: {
        b ^= (((a ^ b) & 3) != (uint(int(a) >> (c & 31)) & 3) ? (id << (d & 31)) : uniforms[a & 3].w);
        break;
      }
      }
      break;
    }
    case 2: {
      [branch] if (int(uint(max(int(uniforms[2].z), int(b)))) >= int(b)) {
        d ^= (d ^ (id | a));
      }
      break;
    }
    }
  } }
  { precise uint t = max((id % (2u | 2)), d); a = t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (min(v, a) & 7) {
    case 6: {
      { uint t = b; b = d; d = t; }
      break;
    }
    case 3: {
      d ^= ((b + a) / (d | 1));
      break;
    }
    }
  } }
  { precise uint t = uint((-(abs(asfloat(u))))); a = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 25) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
