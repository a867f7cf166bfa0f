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
  { precise uint t = (uint(int(image.SampleLevel(nearest, (float2(u & 7, a & 7) + 0.5) / 8.0, 0).x)) << (max(b, c) & 31)); a += t; }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    b += a;
    array[(d - 1568193281u) & 3] = (a >> ((b + 3901231800u) & 31));
  } }
  { precise uint t = (firstbitlow((c * 3439058803u))); b += t; }
  [branch] if ((((u - v) ^ (v >= uniforms[1].z ? u : uniforms[0].z)) & 1) == 0) {
    array[a & 3] = (~(uint(abs(int(c)))));
    { precise uint t = c; a = t; }
    b += a;
  } else {
    [branch] if (d < (c * a)) {
      a ^= uniforms[1].z;
      { uint t = a; a = d; d = t; }
    }
    [forcecase] switch (array[u & 3] & 7) {
    default: {
      { uint t = d; d = b; b = t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v += (texels.Load(int3(v & 7, i0 & 7, 0)).w / ((i0 * u) | 1));
      } }
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        { uint t = c; c = b; b = t; }
        [branch] if (int((int(d) >= int(a) ? a : b)) < int(min(b, d))) { break; }
        u ^= i0;
      } }
      d += (id << (816585469u & 31));
      break;
    }
    case 4: {
      [branch] if ((array[d & 3] & 3) != ((uniforms[1].z ^ u) & 3)) {
        d += max((((c ^ b) & 1) == 0 ? b : c), uint(int(d) >> (a & 31)));
      }
      break;
    }
    case 0: {
      { precise uint t = (uint(float(c)) >> ((uniforms[3].z * uniforms[1].z) & 31)); b = t; }
      { precise uint t = ((((u ^ uniforms[3].z) & 1) == 0 ? id : a) | id); c += t; }
      break;
    }
    }
    [branch] if (int((c ^ 1786336661u)) >= int((a >> (uniforms[3].z & 31)))) {
      b += (array[c & 3] < (u >> (u & 31)) ? max(d, 65u) : uint(int(a) >> (64u & 31)));
      { uint t = a; a = c; c = t; }
    } else {
      [branch] if (int(a) < int((b * id))) {
        a ^= (uint(int(id) >> (31u & 31)) + ((id & 3) != (id & 3) ? u : c));
        v = v;
        array[id & 3] = array[u & 3];
      } else {
        b ^= (a - 3943738451u);
        { uint t = c; c = d; d = t; }
        { precise uint t = ((b << (a & 31)) / (uint(min(asfloat(b), asfloat(d))) | 1)); a = t; }
        b ^= (firstbithigh(max(a, c)));
      }
    }
    a = c;
  }
  u = (max(v, 1079735253u) | 7u);
  [forcecase] switch (uint(min(int(b), int(d))) & 7) {
  case 5: {
    array[(u - b) & 3] = id;
    break;
  }
  case 3: {
    [branch] if ((((uniforms[2].z / (uniforms[2].z | 1)) ^ (v - 2333727098u)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        b += (uint(min(int(d), int(uniforms[3].z))) % ((a | 641u) | 2));
      } }
      [forcecase] switch ((u + 1582021390u) & 7) {
      default: {
        a += (c + 4231618509u);
        break;
      }
      case 4:
      case 0: {
        d ^= ((a + id) * uint(max(int(d), int(4294967295u))));
        b ^= array[(id + c) & 3];
        break;
      }
      case 2: {
        { precise uint t = d; c ^= t; }
        break;
      }
      case 3: {
        d ^= (array[c & 3] | uint(int(d) >> (u & 31)));
        break;
      }
      case 5: {
        { precise uint t = (int(id) < int(d) ? (b / (a | 1)) : uniforms[a & 3].w); d ^= t; }
        break;
      }
      }
      b ^= max((id * c), 3342923224u);
      d += id;
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        b += uint(min(int((c ^ d)), int(min(c, 844987439u))));
        v = uint(max(int(uint(max(int(i0), int(u)))), int((uniforms[2].z >> (v & 31)))));
        a += (a << (5u & 31));
      } }
      a ^= texels.Load(int3((id >> (1515682436u & 31)) & 7, (((u ^ b) & 1) == 0 ? a : c) & 7, 0)).x;
      [branch] if (int(uint(int(v) >> (u & 31))) >= int((uniforms[0].z + v))) {
        { uint t = b; b = a; a = t; }
        { precise uint t = (uint(int(image.SampleLevel(nearest, (float2(a & 7, u & 7) + 0.5) / 8.0, 0).z)) / ((c / (c | 1)) | 1)); b += t; }
      }
      [branch] if (int(max(uniforms[2].z, u)) < int(raw.Load((uniforms[0].z & 63) * 4))) {
        c = array[(d - 1u) & 3];
        [branch] if (((uniforms[1].z << (c & 31)) & 3) != ((a & b) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= uint(int((c < d ? c : d)) >> ((countbits(u)) & 31));
      } else {
        c ^= max(((uniforms[3].z & 3) != (b & 3) ? b : id), (reversebits(b)));
        { precise uint t = (uint(abs(int(source[a % 42].x)))); b ^= t; }
        a += b;
        array[min(b, b) & 3] = (uint(abs(int((uniforms[2].z % (3345597330u | 2))))));
      }
    }
    [branch] if (int((firstbithigh(a))) >= int((c | 911135126u))) {
      [branch] if (((uint(int(image.SampleLevel(nearest, (float2(a & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).w)) ^ id) & 1) == 0) {
        array[uint(max(int(d), int(c))) & 3] = (countbits(id));
        array[(int(b) < int(d) ? b : id) & 3] = (uint(abs(int((d / (c | 1))))));
        b ^= max((v - 4158950209u), (a | d));
        { precise uint t = a; a ^= t; }
      } else {
        array[texels.Load(int3(v & 7, b & 7, 0)).y & 3] = d;
        { uint t = a; a = c; c = t; }
      }
    }
    break;
  }
  default: {
    { precise uint t = (a | 157484450u); d += t; }
    break;
  }
  }
  { uint t = b; b = d; d = t; }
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
