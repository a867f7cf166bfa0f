cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [forcecase] switch ((v & 3910600168u) & 7) {
    case 0:
    case 7: {
      [branch] if ((d & 3) != ((id / (c | 1)) & 3)) { break; }
      v += min(v, (firstbitlow(u)));
      break;
    }
    case 2:
    case 3: {
      d += ((int(c) >= int(d) ? a : d) | 953136432u);
      break;
    }
    }
  } }
  [branch] if (int((countbits(id))) < int(max(id, 65535u))) {
    [forcecase] switch (min(u, 31u) & 7) {
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int((firstbithigh(v))) >= int((v * 16777215u))) { array[uint(min(int(c), int(3899723666u))) & 3] = (id >= (c | a) ? (id << (c & 31)) : i0); break; }
        v += min(uint(int(uniforms[2].z) >> (v & 31)), (~i0));
      } }
      break;
    }
    case 2: {
      [branch] if (((b ^ (d >> (c & 31))) & 1) == 0) {
        a += ((a * v) % (16u | 2));
        array[d & 3] = (countbits(v));
      } else {
        v ^= ((u / (v | 1)) | 4215870506u);
        u += max(uniforms[3].z, uniforms[u & 3].w);
        u += uniforms[3].z;
        a = ((c + a) - uint(int(a) >> (4081849781u & 31)));
      }
      [branch] if (((v ^ (uniforms[1].z % (v | 2))) & 1) == 0) {
        [branch] if (uint(min(int(d), int(4245658695u))) < uint(min(int(c), int(uniforms[3].z)))) { v ^= ((v % (v | 2)) * 4088528790u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    case 7: {
      c = ((-id) % (5u | 2));
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v = u;
        [branch] if ((uniforms[3].z >> (v & 31)) < uniforms[u & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= (firstbithigh(uint(min(int(d), int(2u)))));
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b += (a | 4294967295u);
        [branch] if (int((uniforms[1].z >> (v & 31))) >= int(uniforms[0].z)) { continue; }
        [branch] if ((id / (31u | 1)) < (id & a)) { { uint t = a; a = d; d = t; } continue; }
      } }
      break;
    }
    case 5: {
      [forcecase] switch (uint(min(int(d), int(1762910350u))) & 7) {
      case 7: {
        c += min(((id & 7) < 3 ? c : u), a);
        v ^= uint(int(uint(min(int(v), int(2147483647u)))) >> (16u & 31));
        break;
      }
      case 6: {
        b += d;
        b ^= ((a * a) + (a >> (2066712802u & 31)));
        break;
      }
      case 0: {
        c += d;
        a ^= (reversebits((~id)));
        break;
      }
      default: {
        [branch] if (max(u, 16777215u) >= uint(min(int(uniforms[0].z), int(2123397342u)))) { a = (a / (min(u, 3808338629u) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      [branch] if ((id & 7) < 4) { { uint t = b; b = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (max(id, d) < (id % (a | 2))) {
      d ^= uniforms[(int(v) < int(c) ? b : c) & 3].w;
    }
    [forcecase] switch ((b ^ c) & 7) {
    case 7: {
      [branch] if (((v << (uniforms[0].z & 31)) & 3) != ((u << (uniforms[3].z & 31)) & 3)) { v ^= v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (v & 7) {
      case 0: {
        c = (uint(max(int(c), int(uniforms[1].z))) % (2279925346u | 2));
        d += c;
        break;
      }
      default: {
        c = uint(max(int(array[a & 3]), int(id)));
        break;
      }
      case 5: {
        b = uniforms[2].z;
        v ^= v;
        break;
      }
      case 4: {
        a += c;
        break;
      }
      }
      break;
    }
    case 4: {
      u ^= (countbits(uniforms[v & 3].w));
      c = (uint(abs(int((c << (b & 31))))));
      break;
    }
    case 0: {
      a += ((id << (2u & 31)) + 547552452u);
      d ^= (array[id & 3] >> (4294967295u & 31));
      break;
    }
    default: {
      c = array[(id % (b | 2)) & 3];
      break;
    }
    case 6: {
      b = (b << (4048989542u & 31));
      array[(id - uniforms[3].z) & 3] = uniforms[2].z;
      break;
    }
    }
    [branch] if (int((c >> (2147483648u & 31))) < int(uint(min(int(b), int(2936925372u))))) {
      [branch] if (((min(v, 0u) ^ v) & 1) == 0) {
        d ^= uint(max(int((id / (1508828692u | 1))), int((-d))));
        d = ((v % (id | 2)) + uniforms[b & 3].w);
        u = uint(int((uint(abs(int(u))))) >> (3692332999u & 31));
        u += uniforms[3].z;
      } else {
        [branch] if (uint(max(int(id), int(64u))) < (uniforms[2].z << (b & 31))) { v ^= ((u >> (31u & 31)) & uint(min(int(v), int(1397775473u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= b;
        { uint t = a; a = b; b = t; }
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v ^= ((u + 3673687135u) | 3758715503u);
      } }
      [branch] if (int((v % (2676714526u | 2))) < int((v % (uniforms[2].z | 2)))) {
        d ^= (int((countbits(c))) >= int((-id)) ? (id * uniforms[0].z) : (b >> (id & 31)));
        d ^= (countbits((b >> (1009593484u & 31))));
      }
      d += ((id & 7) < 1 ? array[d & 3] : ((c & 3) != (a & 3) ? d : c));
    } else {
      d = a;
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      b = (uniforms[d & 3].w | 3317513930u);
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c ^= a;
        b += b;
      } }
      [branch] if (int(max(i0, u)) >= int(uniforms[0].z)) {
        d = d;
        [branch] if ((uint(int(d) >> (d & 31)) & 3) != (uint(min(int(u), int(a))) & 3)) { v ^= ((firstbithigh(uniforms[1].z)) << (3642762390u & 31)); continue; }
        array[(uint(abs(int(id)))) & 3] = uint(min(int(d), int((a % (2765292690u | 2)))));
      } else {
        b = id;
      }
    } }
  }
  v = uniforms[(v - 2735605051u) & 3].w;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((~u)) >= int((id & b))) {
      [forcecase] switch (uniforms[i0 & 3].w & 7) {
      case 4: {
        [branch] if ((u >> (v & 31)) < uniforms[2].z) { d ^= (((b & 3) != (id & 3) ? b : d) | (a / (65u | 1))); break; }
        [branch] if ((countbits(v)) >= u) { break; }
        break;
      }
      case 5: {
        [branch] if (int((uint(abs(int(i0))))) < int((v | 64u))) { u += uniforms[min(i0, uniforms[2].z) & 3].w; break; }
        break;
      }
      default: {
        v = uint(max(int(v), int(2147483648u)));
        break;
      }
      case 0: {
        a = (min(c, 16777215u) * b);
        break;
      }
      }
      [branch] if ((-b) < (c % (id | 2))) {
        v ^= uint(max(int((uniforms[3].z << (31u & 31))), int((-v))));
        [branch] if ((uint(min(int(d), int(3757078957u))) & 3) != ((b % (1963514130u | 2)) & 3)) { continue; }
        c ^= ((id / (73773486u | 1)) << ((a < d ? c : d) & 31));
        c = b;
      } else {
        v ^= min(uniforms[uniforms[3].z & 3].w, (u - u));
        [branch] if (min(i0, 16u) >= (uniforms[0].z >> (32u & 31))) { { uint t = b; b = a; a = t; } continue; }
        [branch] if (uint(min(int(a), int(v))) >= (~u)) { v ^= (reversebits((int(u) < int(i0) ? v : v))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((id & 7) < 4) { b = min((a - b), (id >> (a & 31))); break; }
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b = (((b & 3) != (a & 3) ? c : v) & uniforms[3].z);
        a = (min(a, d) | (i0 ^ c));
        d = ((((uniforms[3].z ^ id) ^ (c & c)) & 1) == 0 ? uint(int(a) >> (i1 & 31)) : min(c, 2147483648u));
      } }
    } else {
      [branch] if ((id & c) >= max(id, a)) {
        [branch] if ((u & 3) != ((u + v) & 3)) { { uint t = a; a = c; c = t; } continue; }
        array[max(d, b) & 3] = uint(min(int(uint(int(d) >> (b & 31))), int(a)));
        d ^= u;
        array[a & 3] = max((id * b), uint(min(int(id), int(c))));
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c ^= uniforms[(id + d) & 3].w;
        a += id;
      } }
      [branch] if (((max(u, a) ^ uint(int(b) >> (2693358426u & 31))) & 1) == 0) { a += uint(max(int((id | a)), int((a << (c & 31))))); break; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u ^= ((firstbitlow(i1)) | (u >> (i0 & 31)));
      } }
    }
    [branch] if ((uint(abs(int(u)))) >= (i0 | 1860077064u)) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (int((d & uniforms[0].z)) >= int((b / (4294967280u | 1)))) { u += (u >> (1104068287u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((uint(max(int(i0), int(v))) & 3) != ((u + 2875633868u) & 3)) { a = max(d, (id / (3u | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = (uint(max(int(b), int(c))) ^ uint(min(int(i0), int(2u))));
      } }
      b += (max(uniforms[2].z, d) | 478922376u);
    } else {
      [forcecase] switch ((d + b) & 7) {
      case 2: {
        [branch] if ((c + c) >= (c << (122501549u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 6: {
        u += (uint(int(u) >> (16u & 31)) % (u | 2));
        u += uint(max(int((i0 ^ u)), int((uniforms[0].z / (7u | 1)))));
        break;
      }
      case 5: {
        [branch] if (int(id) >= int((b / (b | 1)))) { v = (uint(max(int(v), int(i0))) * 4294967295u); break; }
        c += d;
        break;
      }
      case 3: {
        u = ((u + 1099534101u) % ((u % (1u | 2)) | 2));
        [branch] if ((uniforms[2].z & 3) != (u & 3)) { c ^= ((int(c) < int(c) ? a : b) >> (d & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        u = (~uniforms[v & 3].w);
        [branch] if (array[d & 3] < id) { break; }
        break;
      }
      }
    }
    [branch] if ((countbits(v)) < (firstbitlow(i0))) { u ^= (v >> (4038014519u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((u & 3) != ((countbits(uniforms[3].z)) & 3)) { break; }
  } }
  d ^= ((u & id) * 255u);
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
