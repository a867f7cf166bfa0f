cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += uniforms[uniforms[3].z & 3].w;
  [forcecase] switch ((a | 1298630467u) & 7) {
  case 5: {
    d = b;
    [branch] if ((-uniforms[0].z) < (reversebits(v))) {
      [forcecase] switch (d & 7) {
      case 7: {
        v ^= ((v + v) / (v | 1));
        break;
      }
      case 2:
      case 6: {
        c += ((v | 641u) % (id | 2));
        break;
      }
      case 5: {
        v ^= u;
        v ^= (-u);
        break;
      }
      }
      [branch] if ((((~a) ^ array[u & 3]) & 1) == 0) {
        a = max(max(b, c), id);
        a = d;
        c ^= min((uniforms[1].z + b), 31u);
      }
      u = (uint(abs(int(min(v, uniforms[0].z)))));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v ^= (countbits((uniforms[2].z << (uniforms[2].z & 31))));
        d ^= (a >= (c & 31u) ? (d + b) : (id / (166026243u | 1)));
      } }
    } else {
      u ^= ((countbits(uniforms[1].z)) % ((-v) | 2));
      b = d;
      array[b & 3] = ((b >= b ? d : b) ^ (int(id) >= int(b) ? d : c));
    }
    break;
  }
  default: {
    c ^= array[min(id, b) & 3];
    v += (int(v) >= int(v) ? min(uniforms[1].z, 255u) : (countbits(uniforms[3].z)));
    break;
  }
  case 3: {
    [branch] if (((u ^ (u | 2187601159u)) & 1) == 0) {
      v = ((v ^ 4289639504u) >> (v & 31));
    } else {
      b += ((firstbithigh(b)) / ((c >> (a & 31)) | 1));
      u ^= ((u << (u & 31)) / (64u | 1));
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((array[b & 3] ^ (i0 % (b | 2))) & 1) == 0) { d = ((a << (v & 31)) / (65u | 1)); break; }
    d ^= (array[v & 3] + 1557140864u);
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (int(uint(int(uniforms[2].z) >> (31u & 31))) >= int((firstbithigh(i1)))) { u += (-(uint(abs(int(i0))))); continue; }
      c ^= ((uniforms[3].z + id) ^ (uniforms[3].z & a));
      [branch] if ((firstbithigh(c)) >= (firstbithigh(d))) { u += uint(min(int((i1 | 558376445u)), int(4294967295u))); continue; }
    } }
    [branch] if ((a / (b | 1)) >= (id % (a | 2))) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((d - a) < uint(int(d) >> (641u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  [branch] if (int((reversebits(b))) < int(max(a, 4294967295u))) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        u = (uniforms[v & 3].w ^ (i0 / (32u | 1)));
      } }
      [branch] if ((b + d) >= (b | id)) {
        u = ((uint(abs(int(v)))) >> ((i0 * 4189803575u) & 31));
      } else {
        [branch] if (id < uniforms[u & 3].w) { { uint t = a; a = d; d = t; } continue; }
        c = (~c);
        array[uint(min(int(b), int(2147483648u))) & 3] = (firstbitlow(((id & 7) < 6 ? b : id)));
        [branch] if (uint(int(id) >> (4178958601u & 31)) >= (c * 407336542u)) { continue; }
      }
      [forcecase] switch ((d << (c & 31)) & 7) {
      case 4: {
        d ^= a;
        u += ((uniforms[0].z | u) % ((v + 3771214474u) | 2));
        break;
      }
      case 1: {
        c ^= (b + (a ^ 255u));
        d ^= ((id & 7) < 5 ? (d - d) : uint(int(d) >> (d & 31)));
        break;
      }
      case 7: {
        b = uint(min(int(array[d & 3]), int(1210847290u)));
        break;
      }
      default: {
        v = (uint(min(int(u), int(v))) / ((i0 << (uniforms[1].z & 31)) | 1));
        [branch] if ((u & 3) != (uint(int(uniforms[1].z) >> (u & 31)) & 3)) { d += (id >> ((a >> (b & 31)) & 31)); break; }
        break;
      }
      }
      [branch] if (int(i0) < int((uint(abs(int(v)))))) { c += ((i0 << (1808054280u & 31)) * array[b & 3]); continue; }
    } }
    a += c;
    [branch] if (((v ^ 3109357444u) & 3) != (v & 3)) {
      [forcecase] switch (uint(int(d) >> (b & 31)) & 7) {
      case 3: {
        u ^= max(uniforms[u & 3].w, 31u);
        break;
      }
      case 4: {
        [branch] if (((a ^ (((c ^ c) & 1) == 0 ? c : c)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      [forcecase] switch ((uniforms[0].z + 1629882249u) & 7) {
      case 7: {
        { uint t = d; d = b; b = t; }
        break;
      }
      case 0: {
        u ^= uniforms[(v ^ v) & 3].w;
        a += (min(uniforms[1].z, v) & 5u);
        break;
      }
      case 6: {
        c += ((((reversebits(a)) ^ (a + 2025012584u)) & 1) == 0 ? array[c & 3] : uint(min(int(a), int(4294967295u))));
        b ^= b;
        break;
      }
      case 3: {
        a += uint(min(int(uint(int(a) >> (c & 31))), int(4294967295u)));
        break;
      }
      }
    } else {
      v += u;
      a ^= (c * uint(int(v) >> (id & 31)));
    }
    [branch] if (((uniforms[2].z / (3193899233u | 1)) & 3) != (b & 3)) {
      v ^= v;
    }
  } else {
    [forcecase] switch (max(id, b) & 7) {
    case 1: {
      v += u;
      [branch] if (int(((id & 7) < 5 ? d : c)) >= int((a % (d | 2)))) { v += min(uint(min(int(v), int(uniforms[2].z))), (u / (v | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 5: {
      [branch] if (b >= array[d & 3]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d += min((b / (2147483648u | 1)), (a | d));
      break;
    }
    }
    d ^= (uint(max(int(d), int(2147483647u))) % (min(d, 283889750u) | 2));
    [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u += v;
  }
  array[(d * 31u) & 3] = (min(id, 64u) << (31u & 31));
  u += ((u * u) << (64u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 5) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 19) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
