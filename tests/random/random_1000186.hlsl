cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (c < min(c, 1006800792u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((uint(int(v) >> (2147483647u & 31)) & 3) != (u & 3)) { a ^= (uint(min(int(a), int(a))) | 2147483647u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (((id >= d ? id : c) & 3) != ((c + c) & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      array[a & 3] = min((countbits(c)), (id ^ id));
      [branch] if ((int(c) >= int(id) ? d : id) < uint(int(d) >> (7u & 31))) {
        d = (d * 32u);
        v ^= (~(uniforms[1].z % (3768660546u | 2)));
      }
      c += d;
    } }
    b ^= array[(b | v) & 3];
    a ^= (a * 1934641475u);
  } else {
    a = id;
    [branch] if (((u | u) & 3) != (u & 3)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v += v;
      } }
    } else {
      c += max(max(id, c), (a >> (id & 31)));
    }
    c ^= id;
    b = ((id & 7) < 6 ? a : id);
  }
  b = (uint(max(int(id), int(c))) * (d & d));
  { uint t = a; a = b; b = t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    array[(d | 1776839640u) & 3] = (firstbitlow((id + c)));
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      u += uint(min(int(uint(min(int(u), int(i1)))), int(uniforms[i1 & 3].w)));
    } }
    [forcecase] switch ((u ^ 65535u) & 7) {
    case 7:
    case 4: {
      [branch] if (((min(uniforms[1].z, u) ^ (u + 4294967295u)) & 1) == 0) {
        array[uint(max(int(d), int(3660912273u))) & 3] = c;
        b = array[(a / (u | 1)) & 3];
      }
      break;
    }
    case 0: {
      [branch] if (a < max(c, 1749806978u)) {
        u ^= (int((i0 % (3549854706u | 2))) >= int(uint(max(int(i0), int(u)))) ? (countbits(u)) : i0);
        b = uint(max(int((id << (31u & 31))), int(2147483648u)));
        [branch] if (int((u & 16777215u)) < int(uniforms[2].z)) { break; }
      } else {
        { uint t = a; a = c; c = t; }
        v = uint(max(int((v & u)), int(v)));
      }
      break;
    }
    case 3: {
      [branch] if (int((v * uniforms[3].z)) >= int(u)) {
        d = (uint(max(int(b), int(1641027897u))) << (1146145363u & 31));
        b += ((a << (2u & 31)) / (7u | 1));
        u ^= uniforms[(~v) & 3].w;
      } else {
        c = (uint(abs(int((a - 1987350117u)))));
        [branch] if ((c >= c ? a : b) >= array[b & 3]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    default: {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { uint t = c; c = a; a = t; }
        array[(reversebits(i1)) & 3] = ((c & c) - i1);
        v ^= uint(max(int(v), int(min(u, 2571092506u))));
      } }
      [branch] if ((uniforms[2].z & b) >= max(v, 3222604459u)) { array[(a * d) & 3] = uint(max(int(uint(int(v) >> (3192485659u & 31))), int((a * 2725181057u)))); break; }
      break;
    }
    case 5: {
      [branch] if ((array[a & 3] & 3) != (v & 3)) { { uint t = d; d = c; c = t; } break; }
      break;
    }
    }
    v += ((v + u) >> (2147483647u & 31));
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
