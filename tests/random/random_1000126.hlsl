// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += (reversebits((uniforms[1].z - u)));
  [branch] if (max(uniforms[1].z, id) < max(uniforms[3].z, a)) {
    b ^= ((c * 4294967295u) & (v + b));
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (u < (uniforms[3].z - 2365921539u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[array[d & 3] & 3] = uint(max(int(c), int(uint(max(int(c), int(c))))));
    } }
    [branch] if ((((reversebits(d)) ^ (u | 47506396u)) & 1) == 0) {
      array[(countbits(b)) & 3] = (firstbithigh((c << (3870209573u & 31))));
      [branch] if (uint(int(u) >> (2206369629u & 31)) < uniforms[2].z) {
        c ^= ((reversebits(u)) & uint(max(int(id), int(v))));
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c += (countbits(array[c & 3]));
        v = max((v ^ u), (firstbitlow(u)));
        { uint t = d; d = c; c = t; }
        { uint t = c; c = b; b = t; }
      } }
      c += ((((firstbitlow(b)) ^ array[b & 3]) & 1) == 0 ? c : (b | d));
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= c;
        b ^= (uint(min(int(d), int(uniforms[3].z))) % (3633885868u | 2));
        [branch] if ((((~u) ^ (u * b)) & 1) == 0) { v = max(uint(min(int(uniforms[2].z), int(v))), (firstbitlow(i0))); continue; }
      } }
      v ^= ((uint(max(int(u), int(u))) & 3) != (uint(int(v) >> (u & 31)) & 3) ? (uniforms[2].z % (926437183u | 2)) : (u & v));
      { uint t = c; c = d; d = t; }
    }
  } else {
    a += ((id + d) * 3708699832u);
  }
  [forcecase] switch ((v ^ u) & 7) {
  case 1: {
    [branch] if ((id & 7) < 1) { d += ((c - 3u) % (c | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    c ^= id;
    break;
  }
  case 5:
  default: {
    b = raw.Load((array[a & 3] & 63) * 4);
    a += ((uniforms[1].z >> (b & 31)) << (1881366433u & 31));
    break;
  }
  }
  u ^= uniforms[0].z;
  c += ((id & 7) < 3 ? max(id, u) : (((c ^ a) & 1) == 0 ? id : id));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    u += u;
    c = (d * 2958762343u);
    [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 4) { array[(b / (c | 1)) & 3] = (uint(max(int(v), int(b))) * 16u); break; }
    u = v;
    [branch] if (int((v % (2879692154u | 2))) >= int((i0 * uniforms[0].z))) {
      [branch] if (max(u, 3640636965u) >= u) {
        [branch] if (((((id & 7) < 1 ? u : d) ^ uint(max(int(v), int(1284252260u)))) & 1) == 0) { break; }
        c ^= ((d ^ id) >> (2804300812u & 31));
        c += (reversebits(a));
        v += uniforms[(u << (2147483648u & 31)) & 3].w;
      } else {
        [branch] if ((b & 3) != ((v * uniforms[1].z) & 3)) { array[(b >> (d & 31)) & 3] = max(uint(max(int(id), int(b))), 65535u); continue; }
        [branch] if ((d & d) < array[d & 3]) { continue; }
      }
    } else {
      v += min((v >> (74761282u & 31)), source[v % 42].y);
      c += b;
    }
  } }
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
