cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[texels.Load(int3(id & 7, c & 7, 0)).x & 3] = ((uint(abs(int(d)))) + a);
  [branch] if (((d ^ (-id)) & 1) == 0) {
    c ^= (u ^ (uniforms[0].z << (a & 31)));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch ((reversebits(a)) & 7) {
      case 5: {
        v ^= (v + (reversebits(uniforms[1].z)));
        [branch] if (int((uniforms[0].z ^ 16777215u)) >= int(uint(max(int(d), int(b))))) { c += (firstbithigh((d + a))); break; }
        break;
      }
      case 1: {
        v ^= (int(i0) < int(uint(min(int(uniforms[2].z), int(uniforms[1].z)))) ? (firstbithigh(v)) : (v >> (uniforms[3].z & 31)));
        break;
      }
      case 4: {
        b ^= array[(reversebits(id)) & 3];
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        b = (firstbitlow((-c)));
      } }
      [forcecase] switch ((b << (64u & 31)) & 7) {
      case 1: {
        [branch] if (int(a) < int(uint(min(int(u), int(b))))) { break; }
        c = min((d * 3864561568u), (b % (3975514772u | 2)));
        break;
      }
      case 5: {
        { uint t = d; d = c; c = t; }
        v += i0;
        break;
      }
      default: {
        array[uint(min(int(d), int(id))) & 3] = ((d ^ id) & (c * 3u));
        break;
      }
      }
      array[uint(max(int(a), int(id))) & 3] = uint(max(int((id | c)), int((-uniforms[2].z))));
    } }
  }
  d += uint(int(image.SampleLevel(nearest, (float2(uint(min(int(c), int(a))) & 7, uniforms[d & 3].w & 7) + 0.5) / 8.0, 0).z));
  [branch] if ((uniforms[2].z % (uniforms[1].z | 2)) >= uint(min(int(c), int(b)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((uint(min(int(d), int(945972965u))) & 3) != (uint(int(id) >> (3707132699u & 31)) & 3)) {
    d ^= (firstbitlow(a));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      array[(i0 >> (id & 31)) & 3] = (reversebits((a | b)));
      [branch] if ((i0 / (i0 | 1)) >= (u | i0)) { u = (i0 | u); continue; }
      [branch] if ((max(i0, 32u) & 3) != ((u >> (v & 31)) & 3)) {
        [branch] if ((((uniforms[1].z << (3497641912u & 31)) ^ min(id, 2147483648u)) & 1) == 0) { u ^= ((uniforms[3].z & uniforms[1].z) / (61067656u | 1)); continue; }
        a += uint(max(int(uint(int(image.SampleLevel(nearest, (float2(d & 7, id & 7) + 0.5) / 8.0, 0).z))), int(0u)));
      } else {
        c += b;
      }
    } }
  } else {
    c ^= max(array[id & 3], (b % (d | 2)));
    [branch] if (((((id & 7) < 4 ? a : a) ^ (b + b)) & 1) == 0) {
      [branch] if ((a / (4244373145u | 1)) >= (c * c)) {
        b = ((uint(abs(int(d)))) + (uint(abs(int(d)))));
        d = id;
      }
      c += ((d ^ c) & uint(int(image.SampleLevel(nearest, (float2(v & 7, c & 7) + 0.5) / 8.0, 0).w)));
      [branch] if ((((firstbitlow(b)) ^ (countbits(d))) & 1) == 0) {
        v ^= max(v, v);
      } else {
        u = ((uniforms[2].z ^ 1440737255u) + (uniforms[1].z | 3u));
        array[(a ^ d) & 3] = (d % (b | 2));
        u ^= ((v - u) % (uint(int(u) >> (uniforms[1].z & 31)) | 2));
      }
      u ^= uint(min(int(uniforms[0].z), int(1u)));
    }
  }
  [branch] if (u >= uint(max(int(v), int(v)))) { b = max((c / (2745238532u | 1)), (a | a)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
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
