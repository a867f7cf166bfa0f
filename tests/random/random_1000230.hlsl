// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += (countbits((a >> (id & 31))));
  { precise uint t = uint(int(((double(float(int(d))) * 0.75) + double(int(id))))); c = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    b = (((id & 7) < 6 ? c : d) * uint(int(a) >> (c & 31)));
    [branch] if (c >= min(id, c)) { c += ((firstbitlow(c)) / (65u | 1)); break; }
    [branch] if (int(a) < int((b % (31u | 2)))) {
      [branch] if (max(uniforms[3].z, id) >= uint(int(c) >> (b & 31))) {
        b ^= (firstbithigh(b));
      }
      d ^= id;
      c ^= a;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (uniforms[2].z < uint(int(uniforms[1].z) >> (1382765348u & 31))) { { precise uint t = (firstbitlow((~c))); c ^= t; } break; }
        a = (uint(int(id) >> (12466207u & 31)) + array[id & 3]);
      } }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    d = ((i0 - 2147483648u) * 523695667u);
    v = (min(uniforms[2].z, 3u) | u);
    [branch] if ((reversebits(c)) < (u / (2322556692u | 1))) {
      [branch] if (int((a >> (3668161473u & 31))) >= int(min(d, 255u))) { { precise uint t = uint(int(max(0.75, 0.75))); d += t; } continue; }
      [forcecase] switch (uint(min(int(id), int(3045941956u))) & 7) {
      case 3:
      case 5: {
        [branch] if ((((v << (a & 31)) ^ (u + 65535u)) & 1) == 0) { break; }
        break;
      }
      default: {
        { precise uint t = uint(float(-4294967296.5)); c ^= t; }
        [branch] if (int((v + a)) >= int((-v))) { break; }
        break;
      }
      case 7: {
        { precise uint t = uint(min((double(b) - double(int(i0))), (-4294967296.5 - -4294967296.5))); d ^= t; }
        d += (uint(max(int(uniforms[3].z), int(65535u))) << (2836429960u & 31));
        break;
      }
      }
    } else {
      [branch] if (((v + v) & 3) != (uniforms[u & 3].w & 3)) {
        c += (((id & 3) != (a & 3) ? c : b) >> (3u & 31));
      }
      b += ((b >> (id & 31)) % (uint(min(int(d), int(d))) | 2));
    }
  } }
  [branch] if (((v & uniforms[3].z) & 3) != ((v % (u | 2)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 40) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 25) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
