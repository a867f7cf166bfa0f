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
  a = (countbits((c & c)));
  a += c;
  c += d;
  { uint t = a; a = c; c = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int(c) < int(uint(min(int(b), int(4294967295u))))) { a += b; continue; }
  } }
  [branch] if (int((c << (88563226u & 31))) >= int((v ^ id))) {
    [branch] if ((~d) < (d >> (b & 31))) {
      array[(id / (id | 1)) & 3] = min(uint(max(int(b), int(2582736649u))), (id < uniforms[1].z ? a : b));
      u += (firstbithigh((reversebits(u))));
      a = ((firstbitlow(d)) / (min(v, d) | 1));
      a ^= uint(int(image.SampleLevel(nearest, (float2(array[v & 3] & 7, (d / (d | 1)) & 7) + 0.5) / 8.0, 0).y));
    }
    [forcecase] switch ((b + a) & 7) {
    case 5:
    case 2: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b ^= (array[c & 3] / ((id ^ 3242263914u) | 1));
      } }
      [branch] if (((id ^ (a < a ? b : uniforms[1].z)) & 1) == 0) {
        c += (uint(int(d) >> (641u & 31)) + 1956122751u);
        a += (texels.Load(int3(uniforms[0].z & 7, c & 7, 0)).w ^ uint(int(b) >> (id & 31)));
        { precise uint t = id; c ^= t; }
        { precise uint t = c; d += t; }
      }
      break;
    }
    default: {
      d = uniforms[0].z;
      [branch] if (((uniforms[v & 3].w ^ (uniforms[1].z >= v ? u : uniforms[1].z)) & 1) == 0) {
        { precise uint t = array[b & 3]; b ^= t; }
      }
      break;
    }
    case 0:
    case 1:
    case 4: {
      [branch] if (int((~id)) < int((u >> (16u & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [forcecase] switch ((uniforms[0].z * u) & 7) {
    case 7:
    case 3:
    case 4:
    default:
    case 2: {
      { precise uint t = (-c); b += t; }
      break;
    }
    }
    [branch] if (uint(int(image.SampleLevel(nearest, (float2(c & 7, id & 7) + 0.5) / 8.0, 0).y)) < d) {
      { uint t = c; c = d; d = t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((c | a) >= a) { c ^= (uniforms[1].z ^ id); break; }
        [branch] if (int(uint(min(int(a), int(u)))) >= int((countbits(a)))) { a += uniforms[1].z; continue; }
        [branch] if (int(uint(min(int(b), int(u)))) < int((b * 255u))) { { precise uint t = max((b >> (a & 31)), 1389482760u); b = t; } continue; }
      } }
      [branch] if ((v / (u | 1)) < uniforms[v & 3].w) {
        { precise uint t = ((c >> (3773171140u & 31)) | (id << (b & 31))); c ^= t; }
      } else {
        v = ((v < v ? v : u) % (v | 2));
        d = v;
        array[(c + d) & 3] = uint(int(image.SampleLevel(nearest, (float2(max(d, 2829590408u) & 7, uint(int(image.SampleLevel(nearest, (float2(v & 7, id & 7) + 0.5) / 8.0, 0).x)) & 7) + 0.5) / 8.0, 0).y));
      }
    }
  } else {
    [branch] if (int(min(c, id)) >= int((c & a))) {
      [forcecase] switch ((v * 3709743851u) & 7) {
      case 4: {
        array[(a >> (u & 31)) & 3] = ((c - 16u) ^ 2295633747u);
        d = array[(d & 734958924u) & 3];
        break;
      }
      case 2:
      case 3: {
        d += b;
        break;
      }
      case 6: {
        { uint t = b; b = d; d = t; }
        break;
      }
      case 0: {
        { precise uint t = b; b = t; }
        break;
      }
      }
      [branch] if ((-d) >= (firstbitlow(d))) {
        a += uint(max(int((firstbitlow(c))), int(uniforms[3].z)));
        a = (d ^ 1u);
        { precise uint t = max(array[d & 3], max(id, uniforms[0].z)); b += t; }
      } else {
        [branch] if ((uint(int(a) >> (c & 31)) & 3) != (b & 3)) { u += ((uniforms[2].z >> (2380667206u & 31)) ^ 3681885623u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (array[v & 3] + 2122499868u); a ^= t; }
      }
      [forcecase] switch ((firstbithigh(uniforms[2].z)) & 7) {
      case 6: {
        { precise uint t = max((float(int(uniforms[0].z)) == asfloat(a) ? c : 1546106996u), array[b & 3]); d = t; }
        break;
      }
      case 5: {
        d = max((a >= a ? a : c), 560312087u);
        [branch] if (((u * 2147483648u) & 3) != (uniforms[v & 3].w & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = a; a = c; c = t; }
        b ^= (uint(int(d) >> (c & 31)) | (a >= d ? d : b));
      } }
    }
    [branch] if ((u ^ id) < (d - a)) { c += uint(min(int(max(b, 1768918039u)), int(d))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch (v & 7) {
    case 5: {
      { precise uint t = ((b ^ b) >> (a & 31)); c = t; }
      break;
    }
    default: {
      [branch] if (int((reversebits(b))) >= int(c)) { { uint t = d; d = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[max(u, 255u) & 3] = (min(a, b) - 3557143756u);
      break;
    }
    case 6: {
      [branch] if (((id << (2223592459u & 31)) & 3) != ((d >> (1281559307u & 31)) & 3)) { u ^= texels.Load(int3(uniforms[v & 3].w & 7, u & 7, 0)).z; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((uint(abs(int(b)))) & 3) != ((d / (u | 1)) & 3)) { continue; }
      [branch] if (array[c & 3] < uint(max(int(v), int(1889377139u)))) {
        a = (~min(a, b));
        [branch] if (((uint(int(a) >> (3761771640u & 31)) ^ min(uniforms[0].z, v)) & 1) == 0) { continue; }
        [branch] if ((b % (0u | 2)) >= max(v, a)) { d = uniforms[(int(a) < int(a) ? b : id) & 3].w; break; }
      } else {
        { precise uint t = (countbits((-b))); c ^= t; }
        { precise uint t = ((d >> (2991386005u & 31)) / ((c >> (0u & 31)) | 1)); c ^= t; }
        [branch] if ((id & 7) < 5) { break; }
      }
    } }
  }
  a = ((firstbithigh(b)) / (1156023712u | 1));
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
