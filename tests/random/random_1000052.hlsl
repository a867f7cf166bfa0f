cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 3) { d ^= (min(b, b) % (747338205u | 2)); break; }
    u ^= uniforms[(u * 3799669684u) & 3].w;
    d ^= ((d - b) | (a * uniforms[3].z));
    v = (i0 & 3753571440u);
  } }
  [forcecase] switch ((b << (d & 31)) & 7) {
  case 2:
  default:
  case 3: {
    d ^= min(min(c, 65535u), 0u);
    v ^= uniforms[(u + u) & 3].w;
    break;
  }
  case 7: {
    c ^= min((id + a), uint(int(id) >> (c & 31)));
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    u += uint(int(uint(int(i0) >> (2221972896u & 31))) >> (u & 31));
    c ^= (b * 1303238838u);
    [branch] if (((max(c, a) ^ array[c & 3]) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (int(max(b, c)) < int(b)) {
        [branch] if (((uniforms[2].z ^ (firstbitlow(v))) & 1) == 0) { d = ((d | d) / (3u | 1)); continue; }
      } else {
        { uint t = a; a = b; b = t; }
        d += ((u << (v & 31)) << (618405937u & 31));
        a = d;
      }
    } }
  } }
  v += ((u >> (3159191657u & 31)) / (3158647576u | 1));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    v += (int(uniforms[uniforms[2].z & 3].w) >= int((u ^ i0)) ? (uniforms[0].z / (1421552403u | 1)) : (v * u));
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (c < (b >> (1u & 31))) { break; }
    } }
    [branch] if ((b >> (2802192233u & 31)) >= (v * id)) {
      d ^= (typed[c & 63] ^ array[a & 3]);
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if ((((firstbitlow(u)) ^ (countbits(i0))) & 1) == 0) { continue; }
        v = uint(max(int(u), int(uint(int(uniforms[0].z) >> (v & 31)))));
        b ^= ((c + c) & 3475303992u);
      } }
      [branch] if (((uint(abs(int(v)))) & 3) != ((firstbithigh(i0)) & 3)) {
        u ^= uint(int(uniforms[0].z) >> (max(i0, 3188917286u) & 31));
      } else {
        u = (int((v >= v ? uniforms[1].z : u)) >= int(uniforms[1].z) ? (u >> (v & 31)) : (v >> (v & 31)));
      }
      [branch] if ((c + 2418763859u) < (~u)) { c ^= (reversebits((id + uniforms[2].z))); continue; }
    } else {
      [branch] if (int((-u)) < int((u & 3448323357u))) { d ^= a; continue; }
    }
    [branch] if (((c ^ max(a, 16u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  u ^= uniforms[uint(min(int(v), int(uniforms[0].z))) & 3].w;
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
