cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint old; InterlockedAdd(slots[id], (a | v), old); d ^= old; }
  [branch] if ((uniforms[u & 3].w & 3) != ((-uniforms[3].z) & 3)) {
    [branch] if ((((reversebits(id)) ^ array[d & 3]) & 1) == 0) {
      [branch] if (int((d ^ b)) < int(min(id, uniforms[2].z))) {
        u += ((uniforms[0].z ^ uniforms[0].z) ^ (firstbithigh(u)));
      }
      b ^= ((d ^ 2147483647u) < uint(min(int(a), int(d))) ? (a / (id | 1)) : (v + a));
    } else {
      v += u;
      c += uint(int(d) >> (max(c, 845148981u) & 31));
      a += (firstbithigh((~u)));
    }
    [branch] if (((((id & 7) < 6 ? d : b) ^ max(b, c)) & 1) == 0) {
      array[(d < c ? c : d) & 3] = (~v);
      [branch] if (uint(max(int(id), int(32u))) >= min(d, a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (uint(max(int(c), int(d))) & 7) {
      default: {
        c += (uint(int(b) >> (4294967295u & 31)) >> (b & 31));
        a = max((reversebits(u)), c);
        break;
      }
      case 4: {
        d ^= (uint(int(id) >> (b & 31)) << (1968189667u & 31));
        break;
      }
      case 5: {
        v += min((v * u), 3521842984u);
        break;
      }
      case 6: {
        v = ((v & uniforms[0].z) * (uint(abs(int(uniforms[3].z)))));
        break;
      }
      }
    } else {
      a += (~(c | u));
      [branch] if (u >= (uniforms[2].z ^ v)) {
        { uint t = d; d = a; a = t; }
      } else {
        a ^= d;
      }
      b += d;
      a ^= (((id & 7) < 1 ? d : d) - (c & id));
    }
    [branch] if (int((int(uniforms[1].z) >= int(v) ? v : u)) < int((uniforms[2].z - uniforms[2].z))) {
      b += c;
      [branch] if (uniforms[u & 3].w < uniforms[1].z) {
        v ^= ((((uniforms[1].z << (v & 31)) ^ v) & 1) == 0 ? min(v, uniforms[2].z) : (~v));
        { uint old; InterlockedXor(slots[id], (a < c ? id : v), old); a ^= old; }
        d ^= d;
        c = ((d - 4294967280u) | 4057677151u);
      } else {
        [branch] if (((max(a, 255u) ^ uint(min(int(u), int(c)))) & 1) == 0) { v = (firstbitlow(uint(min(int(v), int(v))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = ((uniforms[2].z << (uniforms[2].z & 31)) - (u >> (1683508713u & 31)));
        { uint t = b; b = d; d = t; }
        u ^= max((v & 255u), 2437454028u);
      }
      a ^= (c | uint(max(int(b), int(3469564037u))));
      [branch] if (int((d + b)) >= int((firstbithigh(c)))) { c ^= ((((firstbithigh(c)) ^ (v * 4010063146u)) & 1) == 0 ? uniforms[3].z : (reversebits(v))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int((int(i0) >= int(uniforms[2].z) ? u : i0)) >= int((i0 < u ? uniforms[0].z : u))) { a ^= (uint(min(int(a), int(2u))) >> (3486080417u & 31)); break; }
      } }
    }
    [branch] if ((((b & 1680114204u) ^ (((b ^ d) & 1) == 0 ? id : c)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [branch] if (((c << (id & 31)) & 3) != ((id & d) & 3)) {
    c ^= max((firstbitlow(uniforms[1].z)), 4294967280u);
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      c ^= ((id & 7) < 2 ? (int(a) >= int(d) ? d : c) : (uint(abs(int(d)))));
      [branch] if (int(b) < int((d | 1134667189u))) { break; }
      u = ((((i0 * 641u) ^ (u * 469413061u)) & 1) == 0 ? (u * 1606502776u) : v);
      { uint t = d; d = a; a = t; }
    } }
    c = b;
    u = uint(max(int((~v)), int(1781541473u)));
  }
  v += uint(int((v >> (278885555u & 31))) >> ((v - uniforms[3].z) & 31));
  array[uniforms[0].z & 3] = (int(b) < int(v) ? (a % (id | 2)) : (d % (id | 2)));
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
