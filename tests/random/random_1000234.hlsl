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
  u = u;
  c ^= ((a | d) + 1317304430u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    v ^= v;
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (((uniforms[2].z ^ max(v, i0)) & 1) == 0) { break; }
    } }
    [branch] if ((id & 7) < 1) { a += ((countbits(c)) >> (a & 31)); continue; }
    [branch] if (u >= uniforms[i0 & 3].w) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (uint(max(int(c), int(id))) < d) { c += ((i1 - 241172477u) % ((d - a) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((~v)) >= int((i1 << (1067573405u & 31)))) { { precise uint t = uint(int(max(asfloat(b), min(float(b), float(int(d)))))); b = t; } break; }
        array[(id % (c | 2)) & 3] = (firstbitlow((a / (c | 1))));
      } }
      b ^= uint(max(int(texels.Load(int3(d & 7, v & 7, 0)).y), int(d)));
      [branch] if ((id & 7) < 2) { v = ((i0 ^ v) ^ 1423915449u); continue; }
    } else {
      [forcecase] switch ((uniforms[0].z * a) & 7) {
      default: {
        a ^= (int((id % (a | 2))) >= int(id) ? uniforms[c & 3].w : (id >> (id & 31)));
        break;
      }
      case 0: {
        array[(firstbithigh(i0)) & 3] = (firstbithigh(d));
        break;
      }
      case 6: {
        { precise uint t = ((((c ^ id) & 1) == 0 ? b : v) - 2065959226u); d += t; }
        break;
      }
      case 5: {
        a ^= ((b - 2398648185u) + 4294967280u);
        break;
      }
      case 3: {
        [branch] if ((id & 7) < 4) { break; }
        { uint t = d; d = a; a = t; }
        break;
      }
      case 4: {
        a += (min(b, d) / ((int(d) >= int(u) ? a : a) | 1));
        [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      [branch] if ((uniforms[1].z * i0) >= (v * 205058527u)) { c += u; continue; }
      v ^= uint(min(int(i0), int((i0 / (uniforms[2].z | 1)))));
    }
  } }
  d += a;
  a = texels.Load(int3(array[id & 3] & 7, id & 7, 0)).y;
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
