cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= (uniforms[b & 3].w & uint(int(c) >> (a & 31)));
  [branch] if (((id & 7) < 6 ? v : b) >= uniforms[d & 3].w) {
    c += min(max(v, 118496178u), (id / (a | 1)));
    u ^= ((firstbithigh(v)) * 4294967295u);
    [branch] if ((uniforms[u & 3].w & 3) != (u & 3)) {
      { uint t = c; c = a; a = t; }
      { precise uint t = (((float(d) * float(int(a))) * (ceil(asfloat(d))) + (floor(1e30))) >= (max(0.5, float(u)) + -0.0) ? c : 924057609u); d = t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c ^= ((c / (c | 1)) ^ id);
      } }
    }
  }
  [branch] if ((id & 7) < 3) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      b = ((d & 1020023779u) << ((id << (a & 31)) & 31));
      [branch] if ((int(i0) < int(id) ? c : b) >= (i0 & 1485808189u)) { u ^= min((((v ^ i0) & 1) == 0 ? v : i0), uint(min(int(uniforms[1].z), int(2u)))); break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[(c | b) & 3] = ((d < d ? d : b) / (3067904539u | 1));
        { precise uint t = (float(c) >= float(b) ? d : 2582262104u); d += t; }
      } }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a = uniforms[uint(min(int(a), int(c))) & 3].w;
      } }
    } }
  } else {
    d ^= ((d | a) >> ((c * 1953524632u) & 31));
    [forcecase] switch ((d + a) & 7) {
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c += uint(int((b | v)) >> (102794908u & 31));
        d ^= ((d * 16u) * (d & 16u));
        array[(int(c) < int(c) ? b : d) & 3] = d;
        { precise uint t = uint(saturate((floor((round(asfloat(b)))))) * 255.0); c ^= t; }
      } }
      break;
    }
    case 3:
    case 6: {
      array[(int(v) >= int(c) ? id : d) & 3] = uniforms[3].z;
      break;
    }
    case 2:
    case 0: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d = id;
        [branch] if (((d >> (a & 31)) & 3) != ((b & id) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      break;
    }
    default: {
      { precise uint t = uint(float(int(a))); b ^= t; }
      [branch] if (int((uniforms[1].z + u)) < int(v)) { b ^= uint(min(int((id / (id | 1))), int((a + b)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    { precise uint t = asuint(clamp((1e30 + (float(int(id)) * float(u) + asfloat(a))), -1e30, 1e30)); c = t; }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    v += uniforms[2].z;
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((b & 3) != (v & 3)) { a += c; break; }
      v += (((u & u) & 3) != (uniforms[i1 & 3].w & 3) ? i0 : u);
      [branch] if ((reversebits(b)) < (v % (3349556440u | 2))) {
        b = ((d | i0) ^ uint(max(int(id), int(1766481537u))));
        array[c & 3] = (array[c & 3] % (max(b, 3366276304u) | 2));
        a ^= id;
        { precise uint t = (-1.0 <= (float(id & 0xFFFF) * 0.25) ? c : 641u); c = t; }
      } else {
        u ^= uint(int(v) >> (2u & 31));
        d += (int(uint(int(c) >> (1599136174u & 31))) < int((-b)) ? (c << (1u & 31)) : uint(min(int(id), int(c))));
      }
    } }
    array[(d * d) & 3] = (uint(int(d) >> (id & 31)) << (1024593310u & 31));
  } }
  { precise uint t = d; d += t; }
  u ^= ((-uniforms[3].z) + uniforms[v & 3].w);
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
