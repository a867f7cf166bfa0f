cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((b / (b | 1)) ^ (id & 2953425586u)) & 1) == 0) {
    a += (reversebits(c));
    [branch] if ((((u ^ uniforms[3].z) ^ uniforms[1].z) & 1) == 0) {
      b = d;
      d ^= a;
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((uniforms[i0 & 3].w & 3) != (max(v, 16u) & 3)) { break; }
        u ^= max(v, (uniforms[1].z ^ 3420827250u));
        u = ((uniforms[0].z >> (i0 & 31)) - 2877839669u);
      } }
    } else {
      b ^= max((a << (1550678978u & 31)), (b % (3123851136u | 2)));
    }
    [branch] if (int((v ^ b)) >= int((a - 809797191u))) { d ^= id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    d += d;
  } else {
    [branch] if ((v & v) >= uint(int(uniforms[0].z) >> (uniforms[0].z & 31))) {
      v = (u & 4294967295u);
      a = uint(int((reversebits(b))) >> (64u & 31));
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[(firstbitlow(v)) & 3] = uint(min(int((d % (d | 2))), int(1503306538u)));
        u = ((i0 * i0) - (uniforms[1].z * 2505437064u));
        [branch] if ((((uniforms[3].z | 4294967280u) ^ (u << (21543018u & 31))) & 1) == 0) { b += (array[d & 3] & (d - 1u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      d += ((a < u ? b : c) >> (uint(max(int(id), int(959631910u))) & 31));
      [branch] if (int(uint(min(int(c), int(2289227115u)))) >= int((a - d))) { u += uniforms[3].z; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((c << (id & 31)) >= (d << (a & 31))) { d ^= uint(max(int(b), int(uint(min(int(id), int(a)))))); break; }
        a ^= ((id & 7) < 4 ? b : (i1 - b));
        c ^= d;
        array[(a | a) & 3] = uint(int((uint(abs(int(id))))) >> (a & 31));
      } }
      d ^= c;
      [branch] if (((v - id) & 3) != (uint(max(int(c), int(a))) & 3)) {
        b ^= max(d, d);
        v = (reversebits((uint(abs(int(i0))))));
        [branch] if (int((-d)) < int((v << (v & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= (a ^ ((id & 7) < 6 ? d : b));
      } else {
        [branch] if (int(c) >= int(uniforms[1].z)) { continue; }
        u = (uniforms[uniforms[3].z & 3].w >= (v % (2611638890u | 2)) ? (uint(abs(int(u)))) : uint(max(int(i0), int(i0))));
        a ^= (a + a);
      }
      u ^= (countbits((i0 - i0)));
    } }
    d += max((d >> (24096055u & 31)), 3815073134u);
    u += (u | (u >> (u & 31)));
  }
  u += (int((u / (u | 1))) < int((v % (uniforms[0].z | 2))) ? (uniforms[1].z - 65535u) : (v / (65u | 1)));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d = min(uint(min(int(id), int(3440876507u))), uniforms[0].z);
    [branch] if (((uint(max(int(i0), int(304698898u))) ^ (uniforms[0].z & u)) & 1) == 0) { u += (int(uint(min(int(uniforms[0].z), int(v)))) >= int(max(i0, 2677019879u)) ? v : (v ^ uniforms[0].z)); continue; }
    [branch] if (int(uniforms[i0 & 3].w) < int(uniforms[1].z)) { u += uniforms[0].z; continue; }
    [branch] if (min(uniforms[1].z, 3292103261u) < array[b & 3]) {
      a ^= array[(uniforms[0].z | id) & 3];
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { uint t = c; c = b; b = t; }
        a ^= (array[a & 3] >> (3046156919u & 31));
      } }
      d = c;
    }
  } }
  u ^= ((uniforms[3].z % (147238381u | 2)) >= v ? (firstbithigh(u)) : (uniforms[1].z | uniforms[2].z));
  [branch] if ((uniforms[1].z * 3859616422u) >= u) {
    array[(id ^ d) & 3] = uint(int(max(v, 1651347800u)) >> (id & 31));
    [forcecase] switch (uniforms[0].z & 7) {
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = b; b = c; c = t; }
        c = ((a >> (v & 31)) ^ 5u);
        u = (uint(int(i0) >> (v & 31)) - 4294967295u);
      } }
      break;
    }
    case 3: {
      [forcecase] switch (a & 7) {
      case 7: {
        v = (firstbitlow((uniforms[3].z - 36316337u)));
        a = uint(min(int(id), int(2422011995u)));
        break;
      }
      case 1: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 6:
      default: {
        u += ((u + 2617643806u) + v);
        break;
      }
      }
      break;
    }
    default: {
      [branch] if (uniforms[u & 3].w < ((uniforms[1].z & 3) != (v & 3) ? v : v)) {
        v ^= uint(max(int((int(u) >= int(uniforms[2].z) ? v : u)), int(uniforms[2].z)));
      }
      break;
    }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a += array[(b | 1592052356u) & 3];
        u ^= (countbits((i0 % (0u | 2))));
        d += uint(min(int((uint(abs(int(c))))), int(3u)));
        u += uint(int(u) >> (2341893110u & 31));
      } }
      u = ((u << (uniforms[1].z & 31)) ^ min(uniforms[0].z, 858050300u));
      b += c;
    } }
  }
  [branch] if (int((reversebits(id))) < int((v + 2u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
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
