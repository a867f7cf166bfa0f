cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((array[b & 3] & 3) != ((b >= uniforms[1].z ? c : b) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int(uint(int(id) >> (i0 & 31))) >= int((-id))) { b += (array[b & 3] << (3969897457u & 31)); break; }
      [branch] if (int(i0) >= int(uniforms[uniforms[3].z & 3].w)) { b = ((id ^ id) ^ c); continue; }
    } }
    b ^= c;
    [forcecase] switch (b & 7) {
    case 1: {
      { precise uint t = uint((float(b & 0xFFFF) * 0.25)); c ^= t; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(min(v, 2826761807u)) < int((i0 / (uniforms[2].z | 1)))) { { precise uint t = uint(((float(id & 0xFFFF) * 0.25) - (asfloat(b) - asfloat(d)))); a ^= t; } break; }
      } }
      break;
    }
    case 7: {
      c = uint(max(int(c), int((id << (2147483647u & 31)))));
      break;
    }
    case 4: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d ^= c;
        array[(int(id) < int(id) ? d : d) & 3] = ((c % (d | 2)) << (v & 31));
        b ^= uint(max(int(min(id, 2147483648u)), int(a)));
        { uint t = d; d = b; b = t; }
      } }
      break;
    }
    default: {
      a = b;
      a = max((d & d), (d >> (1818419033u & 31)));
      break;
    }
    }
    [branch] if (uint(int(v) >> (5u & 31)) < uint(min(int(v), int(64u)))) {
      [branch] if (((~b) & 3) != (d & 3)) {
        { precise uint t = uint((-(-1.0 + float(id)))); b += t; }
        d = uint(max(int((id / (16777215u | 1))), int(uint(max(int(id), int(367830033u))))));
        c ^= a;
        b += (firstbithigh(b));
      } else {
        u += ((v * 3836115259u) % (4178291266u | 2));
        [branch] if ((u & 3) != (uniforms[v & 3].w & 3)) { { precise uint t = ((a % (id | 2)) % ((u % (3299527191u | 2)) | 2)); b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
  } else {
    [forcecase] switch (uniforms[u & 3].w & 7) {
    case 7: {
      d = a;
      break;
    }
    default: {
      d ^= max(b, 829869107u);
      v += ((reversebits(v)) >> ((firstbithigh(v)) & 31));
      break;
    }
    case 6: {
      [forcecase] switch (uint(int(uniforms[2].z) >> (59469532u & 31)) & 7) {
      case 1:
      case 2: {
        d = a;
        break;
      }
      case 5: {
        [branch] if (uint(min(int(id), int(b))) < d) { array[(id | 2712628594u) & 3] = id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        array[(c << (c & 31)) & 3] = (max(a, a) << ((a & id) & 31));
        { uint t = d; d = c; c = t; }
        break;
      }
      case 0: {
        a = (d / (16777215u | 1));
        break;
      }
      case 7: {
        b = (firstbithigh(v));
        { precise uint t = (asfloat(id) > ((1e30 * float(c)) * (float(a) + asfloat(b)) + min(float(d), float(b))) ? d : 2u); d = t; }
        break;
      }
      }
      a += ((int(a) < int(a) ? v : d) - (a - 984575495u));
      break;
    }
    }
    [branch] if (int((firstbithigh(uniforms[1].z))) >= int(uniforms[3].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[uint(max(int(b), int(c))) & 3] = ((-a) | 31u);
    [forcecase] switch (uniforms[2].z & 7) {
    case 2: {
      c ^= c;
      break;
    }
    case 6: {
      [forcecase] switch ((u / (uniforms[1].z | 1)) & 7) {
      case 4:
      case 1: {
        { uint t = a; a = d; d = t; }
        break;
      }
      default:
      case 2: {
        { precise uint t = uint((max(float(int(v)), float(int(id))) * -1.0 + (float(int(c)) * -1.0 + 3.25))); c = t; }
        break;
      }
      case 7: {
        { precise uint t = uint(int((asfloat(a) * (float(int(a)) + float(int(c))) + (float(a & 0xFFFF) * 0.25)))); d = t; }
        a ^= uint(min(int((int(c) >= int(c) ? d : a)), int(2147483647u)));
        break;
      }
      case 0: {
        d ^= b;
        array[(b - 7u) & 3] = (((b & 3) != (u & 3) ? a : c) % ((firstbitlow(c)) | 2));
        break;
      }
      }
      break;
    }
    default: {
      d ^= ((-b) - 3695477776u);
      break;
    }
    }
  }
  a ^= ((a & b) / ((int(d) < int(d) ? id : c) | 1));
  b = uint(int(((c & 3) != (c & 3) ? b : a)) >> (3282416272u & 31));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 6) { a += array[(a << (1971053676u & 31)) & 3]; continue; }
    [branch] if ((((u ^ 1420659795u) ^ uint(max(int(v), int(uniforms[0].z)))) & 1) == 0) {
      a += uint(min(int(v), int((firstbithigh(a)))));
      [forcecase] switch ((u + i0) & 7) {
      case 7:
      case 6:
      case 4: {
        [branch] if (int((id / (32u | 1))) < int(uint(int(id) >> (1813053342u & 31)))) { { precise uint t = uint(int((max(float(int(a)), float(d)) * 3.25 + (frac(abs(-0.0)))))); d += t; } break; }
        break;
      }
      case 3: {
        c += uniforms[b & 3].w;
        break;
      }
      case 5: {
        d ^= (((uint(max(int(b), int(140957974u))) ^ (d & a)) & 1) == 0 ? (c * 156851281u) : u);
        [branch] if (int((v ^ i0)) >= int((uniforms[0].z & 2072339514u))) { d += uint(min(int(uint(max(int(a), int(d)))), int(uniforms[1].z))); break; }
        break;
      }
      }
      [forcecase] switch (max(d, a) & 7) {
      case 2: {
        b = uint(max(int((id + v)), int((~b))));
        [branch] if (int((((uniforms[3].z ^ v) & 1) == 0 ? i0 : i0)) < int(uint(max(int(i0), int(2u))))) { break; }
        break;
      }
      case 5: {
        [branch] if (int((a >> (b & 31))) < int((a << (755774266u & 31)))) { break; }
        a += i0;
        break;
      }
      case 6: {
        { uint t = b; b = a; a = t; }
        break;
      }
      case 4: {
        array[array[d & 3] & 3] = ((a | 505545196u) >= (a * 0u) ? (c >= id ? d : i0) : uniforms[b & 3].w);
        [branch] if (uniforms[v & 3].w >= (-u)) { break; }
        break;
      }
      case 0: {
        d = array[(a | v) & 3];
        b ^= uint(min(int(b), int(c)));
        break;
      }
      default: {
        a = (i0 / (717331752u | 1));
        [branch] if (int((u % (v | 2))) < int(((uniforms[3].z & 3) != (i0 & 3) ? u : i0))) { break; }
        break;
      }
      }
    } else {
      c += ((b - d) * d);
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((((uint(abs(int(u)))) ^ (i0 % (i0 | 2))) & 1) == 0) { continue; }
        array[(c | 3718557534u) & 3] = (max(a, a) + (~c));
      } }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        { uint t = c; c = a; a = t; }
        a ^= (id / ((((i0 ^ b) & 1) == 0 ? b : a) | 1));
      } }
      [branch] if (int(array[id & 3]) >= int((uniforms[0].z < a ? c : c))) { continue; }
      { precise uint t = ((d / (b | 1)) / ((c - id) | 1)); b += t; }
      [branch] if ((d >> (c & 31)) < (d + v)) { break; }
    } }
    [branch] if (((max(d, i0) ^ (uniforms[3].z - 3526990570u)) & 1) == 0) {
      a = ((((c >> (31u & 31)) ^ (uint(abs(int(i0))))) & 1) == 0 ? (id % (b | 2)) : (c % (c | 2)));
      { precise uint t = (float(d) == (min(float(id), float(a)) * min((float(v & 0xFFFF) * 0.25), float(a)) + (abs((float(b & 0xFFFF) * 0.25)))) ? c : 915651831u); a = t; }
    } else {
      { precise uint t = ((((float(v & 0xFFFF) * 0.25) + float(int(id))) - (65536.0 * 0.5)) < min(((float(c & 0xFFFF) * 0.25) - (float(d & 0xFFFF) * 0.25)), (2.5e9 * 3.25)) ? c : 1u); b = t; }
      [branch] if (((u ^ (u << (353674759u & 31))) & 1) == 0) { continue; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        array[array[a & 3] & 3] = ((uint(abs(int(c)))) >> (uniforms[c & 3].w & 31));
        v ^= (int((((i0 ^ u) & 1) == 0 ? i0 : uniforms[0].z)) < int((i0 - u)) ? (v & uniforms[2].z) : (u << (4084522813u & 31)));
        [branch] if ((uint(max(int(b), int(u))) & 3) != (a & 3)) { break; }
        b += ((int(id) >= int(u) ? id : c) >> (uint(max(int(c), int(31u))) & 31));
      } }
      d ^= ((uint(abs(int(a)))) * 1814381589u);
    }
  } }
  [forcecase] switch ((a * 3154691471u) & 7) {
  case 6:
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int(uint(int(u) >> (128295751u & 31))) >= int(a)) {
        d = ((i0 << (2u & 31)) / ((id >= id ? i0 : id) | 1));
        a = uint(int((b * c)) >> (max(c, 804947957u) & 31));
        b = uniforms[uint(max(int(a), int(4294967295u))) & 3].w;
      } else {
        b += min((b - a), (b - 2147483647u));
        { precise uint t = (min((round(asfloat(b))), min(-1.0, (float(a & 0xFFFF) * 0.25))) < (saturate(max(float(uniforms[0].z), float(b)))) ? a : 453655839u); b = t; }
      }
    } }
    break;
  }
  case 4:
  case 3: {
    [branch] if (int(c) >= int((uniforms[0].z / (a | 1)))) {
      { precise uint t = id; c ^= t; }
      u = (uint(min(int(v), int(4294967280u))) * (u - 634686349u));
    } else {
      [branch] if ((v | v) >= (v / (u | 1))) {
        d += uint(max(int((uint(abs(int(v))))), int((c * 3u))));
        { precise uint t = uint((float(b & 0xFFFF) * 0.25)); c ^= t; }
        array[id & 3] = ((((b ^ a) & 1) == 0 ? a : d) << (1073182913u & 31));
      } else {
        { precise uint t = uint((float(c & 0xFFFF) * 0.25)); a ^= t; }
        { precise uint t = array[(((b ^ b) & 1) == 0 ? v : d) & 3]; c = t; }
        c ^= min((countbits(u)), v);
      }
    }
    break;
  }
  }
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
