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
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d ^= ((b * 494068688u) ^ 3047208394u);
    [branch] if (((uniforms[1].z >= uniforms[2].z ? v : i0) & 3) != ((int(i0) < int(i0) ? u : i0) & 3)) {
      [branch] if ((uniforms[3].z & 3) != (source[v % 42].y & 3)) {
        [branch] if (i0 >= uniforms[2].z) { array[id & 3] = ((b ^ id) % (uniforms[1].z | 2)); break; }
        b ^= ((int(id) < int(b) ? d : b) << ((d % (d | 2)) & 31));
        u += u;
      } else {
        [branch] if (int((i0 % (v | 2))) >= int(u)) { array[(b * c) & 3] = uniforms[(firstbithigh(a)) & 3].w; continue; }
        v ^= raw.Load(((v / (uniforms[2].z | 1)) & 63) * 4);
        u = i0;
        a = min(b, (b >> (b & 31)));
      }
      [forcecase] switch ((i0 >> (a & 31)) & 7) {
      case 3:
      case 6: {
        [branch] if ((array[uniforms[0].z & 3] & 3) != (a & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        a ^= (-(d ^ u));
        b ^= uint(max(int((firstbitlow(a))), int(uint(max(int(id), int(id))))));
        break;
      }
      case 4: {
        [branch] if ((i0 ^ 3209292023u) >= (i0 % (i0 | 2))) { { uint t = c; c = b; b = t; } break; }
        b = (uint(int(id) >> (b & 31)) << ((a << (a & 31)) & 31));
        break;
      }
      }
      c ^= ((d / (d | 1)) & array[b & 3]);
    } else {
      [branch] if ((id & 7) < 4) {
        u ^= typed[(i0 + u) & 63];
        a += uint(min(int(uint(min(int(a), int(b)))), int(2856842398u)));
        b = (b - (id - a));
        v += ((i0 % (2u | 2)) | (i0 << (v & 31)));
      } else {
        v ^= i0;
        v = (uniforms[u & 3].w < (u & 65535u) ? (i0 & uniforms[2].z) : (i0 ^ 0u));
      }
      u = min(uniforms[0].z, 1746440261u);
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (c >= (id >> (u & 31))) { continue; }
        [branch] if (int((d / (31u | 1))) < int((c / (c | 1)))) { break; }
        b = raw.Load(((countbits(id)) & 63) * 4);
      } }
    }
    [branch] if ((id & 7) < 6) {
      b += (raw.Load((d & 63) * 4) & array[id & 3]);
      [branch] if (((i0 + uniforms[2].z) & 3) != ((uint(abs(int(u)))) & 3)) {
        u += u;
      } else {
        array[array[d & 3] & 3] = ((c << (b & 31)) + (id / (255u | 1)));
        b += uint(int((d | id)) >> ((c << (id & 31)) & 31));
      }
      [branch] if (int(uint(min(int(b), int(d)))) >= int(b)) {
        [branch] if (int(id) >= int((uniforms[2].z >> (a & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int(i0) >= int((firstbithigh(uniforms[1].z)))) { break; }
      }
      [branch] if ((c | 4175509078u) >= raw.Load((id & 63) * 4)) {
        b ^= d;
        c += array[uint(min(int(u), int(2147483647u))) & 3];
      } else {
        v ^= ((v - i0) < uniforms[i0 & 3].w ? v : (int(i0) >= int(i0) ? v : v));
        u = uniforms[min(i0, 2971588750u) & 3].w;
        [branch] if (int((id ^ 32u)) < int((d ^ v))) { { uint old; InterlockedAnd(slots[id], b, old); d ^= old; } break; }
      }
    } else {
      [branch] if (int((u << (4294967295u & 31))) >= int(uniforms[2].z)) { { uint t = d; d = a; a = t; } break; }
    }
    [forcecase] switch (source[id % 42].w & 7) {
    default:
    case 4: {
      c ^= u;
      break;
    }
    case 3: {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        d = a;
        d = ((b >> (195928689u & 31)) * 1446692801u);
        b ^= (max(i1, id) & d);
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v ^= min(uniforms[uniforms[2].z & 3].w, uint(int(v) >> (3640742194u & 31)));
        [branch] if (uint(int(u) >> (1u & 31)) < uint(max(int(u), int(i0)))) { a = ((c | b) - 435647475u); continue; }
      } }
      break;
    }
    case 7: {
      v = max(max(v, u), (firstbitlow(i0)));
      d = id;
      break;
    }
    }
  } }
  [branch] if (((uint(int(uniforms[2].z) >> (uniforms[1].z & 31)) ^ (uint(abs(int(v))))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch (uint(min(int(c), int(i0))) & 7) {
    case 1: {
      v = (firstbithigh(v));
      [forcecase] switch ((uniforms[2].z - u) & 7) {
      case 4: {
        c += (firstbitlow(max(c, 2616003875u)));
        u += (uint(int(uniforms[2].z) >> (195817759u & 31)) - (u / (i0 | 1)));
        break;
      }
      case 2: {
        d ^= (uint(abs(int((d ^ 2061358364u)))));
        array[uint(max(int(c), int(519631592u))) & 3] = max(uint(max(int(d), int(545152281u))), (firstbithigh(d)));
        break;
      }
      case 1: {
        [branch] if ((int(c) >= int(b) ? id : uniforms[0].z) < (id % (b | 2))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        c += d;
        d = array[d & 3];
        break;
      }
      default: {
        [branch] if (int(uint(min(int(uniforms[0].z), int(31u)))) < int(u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u = uint(max(int(uniforms[3].z), int(1747384495u)));
        break;
      }
      case 7: {
        [branch] if ((id & 7) < 6) { u += uint(max(int(v), int((u | v)))); break; }
        break;
      }
      }
      break;
    }
    case 7: {
      [branch] if (((i0 / (i0 | 1)) & 3) != ((uint(abs(int(i0)))) & 3)) { break; }
      c += max((d + id), uint(max(int(id), int(b))));
      break;
    }
    default: {
      v += (reversebits(i0));
      u += u;
      break;
    }
    case 5: {
      b = typed[(c % (d | 2)) & 63];
      [branch] if ((id & 7) < 1) {
        array[uint(int(d) >> (d & 31)) & 3] = uint(max(int((d % (d | 2))), int(min(u, 4043255697u))));
        [branch] if ((i0 & u) < (v % (7u | 2))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (array[d & 3] < (reversebits(b))) { break; }
        v += (int((u / (v | 1))) >= int((i0 - u)) ? (v | 641u) : uint(int(i0) >> (uniforms[2].z & 31)));
      } else {
        c = uint(max(int(a), int(2226560520u)));
        [branch] if (int(array[c & 3]) < int(uniforms[c & 3].w)) { a = ((a & b) / ((uniforms[3].z | b) | 1)); break; }
      }
      break;
    }
    case 2: {
      [branch] if (((uniforms[1].z + 32u) & 3) != (uniforms[uniforms[1].z & 3].w & 3)) {
        d = d;
        b ^= d;
        [branch] if (int(u) >= int((u ^ 2148620739u))) { break; }
        [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        array[uint(int(v) >> (2762547402u & 31)) & 3] = uint(int((c * c)) >> (4294967295u & 31));
        b += (firstbitlow((d | 2173423107u)));
        v += (int((u + uniforms[0].z)) >= int((u & 174119223u)) ? u : source[v % 42].z);
      }
      break;
    }
    case 3: {
      c = typed[(int(a) < int(a) ? b : d) & 63];
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        v ^= ((uint(abs(int(v)))) * 260635943u);
        a = (max(a, c) + uint(int(b) >> (32u & 31)));
      } }
      break;
    }
    }
    a = ((b | a) >> (array[id & 3] & 31));
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [forcecase] switch ((i0 ^ u) & 7) {
      case 4: {
        { uint t = d; d = b; b = t; }
        break;
      }
      case 7:
      default: {
        v ^= ((i1 | 65535u) * (countbits(i0)));
        c += (uint(int(a) >> (i1 & 31)) | 3838998086u);
        break;
      }
      case 6: {
        u ^= (min(u, 2039552076u) % (uint(min(int(v), int(3034227374u))) | 2));
        break;
      }
      case 1: {
        a += d;
        d ^= ((v << (d & 31)) - (c << (4294967280u & 31)));
        break;
      }
      case 5: {
        v += i0;
        c ^= (b + 3805896814u);
        break;
      }
      }
      [forcecase] switch (a & 7) {
      case 3:
      case 5: {
        c ^= (array[b & 3] | ((c & 3) != (c & 3) ? c : a));
        break;
      }
      case 2: {
        [branch] if (((u & 3) != (c & 3) ? b : i0) < max(b, i1)) { array[uint(max(int(d), int(d))) & 3] = ((a & 3) != (d & 3) ? uint(max(int(c), int(c))) : (b * 5u)); break; }
        break;
      }
      case 0: {
        [branch] if (int((i1 / (u | 1))) >= int(i1)) { break; }
        break;
      }
      case 6:
      default: {
        [branch] if (int((id ^ id)) < int((c * 628671691u))) { break; }
        b = c;
        break;
      }
      }
    } }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      d = u;
    } }
  } }
  [branch] if ((b + c) < uint(min(int(a), int(445060071u)))) {
    [branch] if ((id % (a | 2)) < uint(min(int(b), int(v)))) {
      [branch] if (int(min(v, 3375141150u)) >= int((u | u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (int(raw.Load((id & 63) * 4)) >= int((d + c))) { { uint t = b; b = a; a = t; } break; }
      } }
      d += c;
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
