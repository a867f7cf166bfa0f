cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (max(d, a) >= (u - b)) {
    [forcecase] switch (uint(min(int(uniforms[3].z), int(u))) & 7) {
    case 6: {
      [branch] if (int(uint(max(int(c), int(355088052u)))) >= int((d + c))) {
        u += ((firstbitlow(uniforms[3].z)) * 1417607417u);
      } else {
        { precise uint t = b; c ^= t; }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((((firstbithigh(id)) ^ (c - c)) & 1) == 0) { b = (firstbithigh(uniforms[b & 3].w)); break; }
        a ^= uint(int(a) >> ((v >> (u & 31)) & 31));
        { precise uint t = asuint(clamp((round((float(a & 0xFFFF) * 0.25))), -1e30, 1e30)); c = t; }
      } }
      break;
    }
    case 3:
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int((uint(abs(int(v))))) < int((~uniforms[3].z))) { v ^= ((u + 1086088035u) < (((v ^ u) & 1) == 0 ? uniforms[2].z : u) ? uint(max(int(uniforms[0].z), int(v))) : uniforms[u & 3].w); continue; }
        [branch] if (int((uniforms[0].z ^ c)) < int((a ^ 1659835377u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((((reversebits(b)) ^ min(d, 3951225620u)) & 1) == 0) { continue; }
      } }
      [branch] if ((reversebits(u)) < max(u, 3243804555u)) { b = uint(min(int(max(d, b)), int(b))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 0: {
      [branch] if (int(max(d, d)) < int(d)) { { uint t = a; a = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a ^= (int(uint(min(int(d), int(16u)))) < int((-b)) ? (c - b) : (a / (c | 1)));
      break;
    }
    default:
    case 1: {
      [branch] if ((id & 7) < 5) {
        u = u;
        c = ((-c) / (1604447175u | 1));
      }
      array[uint(min(int(a), int(b))) & 3] = (firstbithigh((v ^ c)));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((id & 7) < 4) { break; }
      [branch] if ((b + b) >= (-d)) {
        { precise uint t = array[b & 3]; c = t; }
      }
      [branch] if ((i0 | uniforms[0].z) < (uniforms[1].z / (u | 1))) { a = array[(((d ^ id) & 1) == 0 ? id : id) & 3]; break; }
      [branch] if ((firstbitlow(uniforms[1].z)) >= uniforms[uniforms[1].z & 3].w) {
        a ^= uint(max(int(b), int(31u)));
        d += (uint(min(int(id), int(id))) % (1210993741u | 2));
      }
    } }
    array[(b - d) & 3] = max((c << (1488938453u & 31)), (((d ^ id) & 1) == 0 ? a : a));
    array[uint(min(int(c), int(a))) & 3] = id;
  }
  [forcecase] switch ((u & 2518566205u) & 7) {
  default: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { precise uint t = a; c += t; }
      [branch] if ((c & 3) != (d & 3)) { break; }
      [branch] if ((((v << (a & 31)) ^ (b ^ 4294967295u)) & 1) == 0) {
        { precise uint t = (b / (3571451424u | 1)); a = t; }
        [branch] if (int(v) < int(u)) { v += (uint(int(v) >> (uniforms[3].z & 31)) + 2512339195u); continue; }
      } else {
        [branch] if ((id & 7) < 5) { continue; }
        a ^= c;
        a = id;
      }
      [branch] if (max(v, uniforms[0].z) < uniforms[i0 & 3].w) { continue; }
    } }
    a += uint(int((b + b)) >> (3401782074u & 31));
    break;
  }
  case 6: {
    [branch] if ((id & 7) < 1) {
      { precise uint t = uniforms[max(b, 2379381684u) & 3].w; c ^= t; }
      d = ((id >= b ? v : b) >> (((id & 7) < 6 ? v : id) & 31));
    } else {
      d ^= ((id * 1620879412u) / (min(a, a) | 1));
    }
    [branch] if (((firstbithigh(d)) & 3) != ((-d) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { precise uint t = array[(uniforms[2].z & id) & 3]; b += t; }
      } }
      b += (~(a ^ b));
      array[max(d, d) & 3] = (firstbitlow(b));
    } else {
      { uint t = d; d = c; c = t; }
      [branch] if (int((c / (2085007643u | 1))) < int(b)) {
        { precise uint t = id; c += t; }
        d += array[array[c & 3] & 3];
        b += (d / ((firstbithigh(b)) | 1));
      } else {
        b += (uint(abs(int((v | 641u)))));
        a ^= uint(max(int((id & 2147483647u)), int(0u)));
        a = (int(b) >= int(d) ? (countbits(uniforms[0].z)) : (a + c));
        a += uint(int(a) >> (array[c & 3] & 31));
      }
      { uint t = a; a = b; b = t; }
    }
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v += max((uniforms[2].z * v), uniforms[1].z);
      [branch] if ((id & 7) < 2) {
        [branch] if (((i0 & 3) != (a & 3) ? b : d) >= id) { { precise uint t = id; d += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= ((id & 7) < 1 ? uint(min(int(uniforms[3].z), int(a))) : c);
      } else {
        [branch] if ((d ^ c) < (b >> (v & 31))) { continue; }
        array[d & 3] = b;
        b ^= d;
        c = uint(int(c) >> ((~b) & 31));
      }
      d += ((a * 3865851338u) & uint(max(int(a), int(1099295715u))));
    } }
    break;
  }
  }
  [branch] if (int((id >> (31u & 31))) < int((uniforms[2].z >= id ? d : d))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b += c;
  { uint t = b; b = a; a = t; }
  b = uint(min(int((a / (2840907418u | 1))), int(((id & 7) < 5 ? b : a))));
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
