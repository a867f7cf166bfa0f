// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= v;
  u += ((u | 4025831035u) >> ((v * 65u) & 31));
  [branch] if ((u - uniforms[2].z) >= (v / (u | 1))) {
    [branch] if ((id ^ a) < a) {
      [forcecase] switch (uniforms[3].z & 7) {
      case 6: {
        v += uint(min(int(uniforms[3].z), int((uniforms[0].z >> (1203091092u & 31)))));
        d = (int((id >> (16u & 31))) >= int(min(id, b)) ? c : array[d & 3]);
        break;
      }
      case 2: {
        a ^= ((~id) / (1404393001u | 1));
        break;
      }
      case 1: {
        { uint old; InterlockedOr(slots[id], (u + 1650486340u), old); d ^= old; }
        u += ((u ^ uniforms[1].z) * 466038373u);
        break;
      }
      }
    } else {
      { uint t = b; b = c; c = t; }
      u ^= (u % (2913133119u | 2));
    }
    [forcecase] switch (uint(int(u) >> (462105094u & 31)) & 7) {
    case 5: {
      array[(a ^ 3361964487u) & 3] = ((uniforms[1].z << (2u & 31)) - c);
      break;
    }
    case 7: {
      a += min(max(id, c), 1237252551u);
      break;
    }
    case 0:
    case 6: {
      [branch] if (((d >> (a & 31)) & 3) != (uint(int(c) >> (b & 31)) & 3)) {
        d = min((a / (a | 1)), d);
      } else {
        b += uint(min(int((id - 3u)), int(uint(min(int(d), int(uniforms[1].z))))));
        d += ((b / (641u | 1)) | (~a));
        u += uint(max(int((uniforms[2].z | u)), int((v << (uniforms[2].z & 31)))));
        u ^= (v - 65535u);
      }
      b = ((b < b ? b : d) >= uint(max(int(b), int(id))) ? min(d, d) : b);
      break;
    }
    case 2: {
      u = ((reversebits(v)) / ((uniforms[3].z - 4294967280u) | 1));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d = uint(min(int(c), int((v << (u & 31)))));
      } }
      break;
    }
    default: {
      b = uint(int((d % (id | 2))) >> (2025969131u & 31));
      break;
    }
    }
  } else {
    d = uniforms[3].z;
    [branch] if ((uniforms[2].z * 255u) >= (int(u) < int(uniforms[1].z) ? u : u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((reversebits(id)) & 7) {
    case 2:
    case 7: {
      v ^= v;
      break;
    }
    case 0:
    default: {
      v = (v % (3650362183u | 2));
      [forcecase] switch ((c >= c ? a : d) & 7) {
      case 5: {
        u += uint(min(int(uniforms[0].z), int(3u)));
        break;
      }
      default: {
        u ^= ((u >> (5u & 31)) % ((v + 1651163580u) | 2));
        break;
      }
      case 0: {
        v ^= ((u & uniforms[3].z) << (4161454302u & 31));
        a ^= (b - 16777215u);
        break;
      }
      }
      break;
    }
    }
  }
  [branch] if ((((int(b) < int(d) ? a : b) ^ (-id)) & 1) == 0) {
    [branch] if (int((uniforms[2].z % (32u | 2))) >= int((u + v))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a ^= uint(int((countbits(a))) >> (32u & 31));
        [branch] if ((((b + b) ^ max(d, 2063899219u)) & 1) == 0) { d ^= (countbits(uint(max(int(d), int(7u))))); continue; }
      } }
      [branch] if ((uniforms[3].z >> (2u & 31)) < (v << (v & 31))) {
        b += array[b & 3];
        v += uint(int((-uniforms[0].z)) >> (max(uniforms[1].z, v) & 31));
        d ^= ((d >> (452177223u & 31)) >> (uint(int(b) >> (893090477u & 31)) & 31));
      } else {
        { uint t = c; c = d; d = t; }
        v += uint(int((uniforms[3].z | 1023219903u)) >> (1438342190u & 31));
      }
      u += (((u & 3) != (uniforms[2].z & 3) ? v : uniforms[3].z) >> ((int(v) >= int(u) ? uniforms[2].z : uniforms[3].z) & 31));
    } else {
      u ^= (v + (uniforms[3].z % (1013352427u | 2)));
    }
  }
  [branch] if ((u / (u | 1)) >= (countbits(v))) {
    [branch] if ((a + 3426104723u) >= array[d & 3]) { b ^= ((d % (id | 2)) % ((uint(abs(int(c)))) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = b; b = c; c = t; }
  } else {
    [forcecase] switch ((u % (u | 2)) & 7) {
    case 4: {
      c = (((uint(min(int(a), int(b))) ^ (b / (uniforms[3].z | 1))) & 1) == 0 ? uint(int(a) >> (id & 31)) : id);
      [branch] if ((((a ^ b) & 1) == 0 ? c : d) >= (firstbitlow(d))) {
        v += ((v >> (uniforms[2].z & 31)) ^ v);
        array[uint(max(int(b), int(u))) & 3] = (uint(abs(int(a))));
        v = (countbits(max(uniforms[0].z, 255u)));
      }
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((uint(min(int(i0), int(u))) ^ (firstbithigh(v))) & 1) == 0) { break; }
        a = ((firstbithigh(i0)) & (u ^ id));
      } }
      [branch] if (((b ^ uint(max(int(c), int(2147483647u)))) & 1) == 0) {
        a = ((firstbitlow(a)) >> (2147483648u & 31));
      } else {
        array[uint(min(int(d), int(id))) & 3] = array[uint(int(b) >> (u & 31)) & 3];
        array[uint(int(c) >> (b & 31)) & 3] = d;
      }
      break;
    }
    case 6:
    default: {
      u += (uniforms[0].z & uint(max(int(v), int(16777215u))));
      break;
    }
    case 3: {
      [forcecase] switch (max(v, 3588103168u) & 7) {
      case 6: {
        c = (min(a, c) | max(d, id));
        v += ((min(v, 3146950167u) & 3) != (((u & 3) != (v & 3) ? u : v) & 3) ? uint(max(int(u), int(2947562842u))) : (v + 3u));
        break;
      }
      case 2:
      default: {
        u += uniforms[2].z;
        d += ((id * 16u) >> (max(id, v) & 31));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b ^= uint(int((uniforms[2].z & c)) >> (1005811877u & 31));
        v = (uniforms[3].z >> (max(i0, 2714016027u) & 31));
        a = b;
        u = (u ^ 743095364u);
      } }
      break;
    }
    }
    [branch] if ((id >> (u & 31)) < (b - a)) {
      [branch] if ((firstbithigh(c)) >= id) {
        array[(a < b ? c : uniforms[0].z) & 3] = uint(int(d) >> (((id & 7) < 6 ? c : v) & 31));
        a = ((((id ^ b) ^ v) & 1) == 0 ? uint(max(int(b), int(64u))) : (uniforms[0].z >> (a & 31)));
      }
      [branch] if ((id & 7) < 4) {
        a ^= (uniforms[1].z & v);
        b = b;
      }
      [forcecase] switch ((c & b) & 7) {
      case 1: {
        b ^= uniforms[3].z;
        c = (reversebits(uint(int(id) >> (255u & 31))));
        break;
      }
      case 0: {
        a = (min(v, id) < array[c & 3] ? (d - 2147483647u) : (b / (1124139561u | 1)));
        break;
      }
      default: {
        v += v;
        break;
      }
      case 5: {
        u = v;
        break;
      }
      case 4: {
        b += (firstbitlow(c));
        break;
      }
      }
      a = (int((a + id)) < int((a * b)) ? u : uint(min(int(id), int(1039790171u))));
    }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((i0 ^ 4263438664u)) < int((v << (u & 31)))) {
      [branch] if (uniforms[2].z >= (u | i0)) {
        u = ((countbits(i0)) + uniforms[i0 & 3].w);
        a += min(max(i0, 1547410616u), 4201340363u);
      }
      [branch] if (((c ^ uint(max(int(v), int(uniforms[0].z)))) & 1) == 0) { continue; }
      [branch] if (int(array[id & 3]) >= int((firstbitlow(id)))) { v += ((u * v) << (i0 & 31)); break; }
    }
    b += ((uint(abs(int(c)))) & (uniforms[2].z & 1818532849u));
    a += (reversebits((firstbitlow(id))));
    [branch] if (((firstbithigh(id)) & 3) != ((id < b ? c : d) & 3)) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c ^= uint(int(v) >> ((b - c) & 31));
        u ^= uniforms[(reversebits(uniforms[1].z)) & 3].w;
        u += uniforms[0].z;
        [branch] if ((((int(a) >= int(d) ? d : d) ^ (firstbitlow(a))) & 1) == 0) { continue; }
      } }
      { uint t = c; c = b; b = t; }
      array[(reversebits(a)) & 3] = (~uint(int(b) >> (3529813766u & 31)));
      { uint t = a; a = c; c = t; }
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
