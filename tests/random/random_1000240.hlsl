cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (array[b & 3] & 7) {
  case 3: {
    [forcecase] switch (b & 7) {
    default: {
      v ^= (firstbithigh((reversebits(v))));
      break;
    }
    case 5: {
      [branch] if ((-v) >= (~u)) {
        a += (((((id ^ c) & 1) == 0 ? a : u) & 3) != (uint(int(v) >> (d & 31)) & 3) ? (firstbitlow(u)) : (c & 4294967280u));
        array[raw.Load((d & 63) * 4) & 3] = id;
      } else {
        { uint t = a; a = b; b = t; }
        u = ((~u) - uniforms[uniforms[0].z & 3].w);
      }
      break;
    }
    case 4: {
      [forcecase] switch (max(id, b) & 7) {
      case 0: {
        [branch] if ((((id % (d | 2)) ^ source[id % 42].w) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= uint(min(int(c), int(id)));
        break;
      }
      case 2: {
        a += ((uint(abs(int(id)))) << (641u & 31));
        break;
      }
      }
      a += uint(max(int(raw.Load((uniforms[1].z & 63) * 4)), int((countbits(b)))));
      break;
    }
    case 2: {
      [forcecase] switch ((reversebits(a)) & 7) {
      case 0:
      default: {
        v = uniforms[2].z;
        break;
      }
      case 6: {
        array[uint(max(int(b), int(a))) & 3] = (a ^ uint(min(int(d), int(a))));
        u = (typed[u & 63] * raw.Load((u & 63) * 4));
        break;
      }
      case 2: {
        d += c;
        break;
      }
      case 7: {
        v += (u | 255u);
        v ^= uniforms[uniforms[0].z & 3].w;
        break;
      }
      }
      break;
    }
    case 0: {
      [forcecase] switch (array[a & 3] & 7) {
      case 4: {
        [branch] if (uint(min(int(a), int(16777215u))) < (id >> (2699537725u & 31))) { d ^= uint(max(int((id % (3140862841u | 2))), int((b >= c ? u : id)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        v = uniforms[3].z;
        array[array[id & 3] & 3] = ((id >> (b & 31)) / ((uniforms[3].z < d ? b : d) | 1));
        break;
      }
      case 1: {
        v ^= ((v >> (7u & 31)) - uint(int(uniforms[2].z) >> (uniforms[1].z & 31)));
        array[(firstbithigh(u)) & 3] = (c | 2974431266u);
        break;
      }
      }
      break;
    }
    }
    break;
  }
  default:
  case 1: {
    v = u;
    break;
  }
  }
  u ^= typed[u & 63];
  [branch] if (min(uniforms[1].z, 31u) < (v / (u | 1))) {
    [branch] if (((uniforms[uniforms[3].z & 3].w ^ (u & u)) & 1) == 0) {
      v = (reversebits((uniforms[1].z << (u & 31))));
      [branch] if ((max(u, uniforms[2].z) & 3) != ((u & 64u) & 3)) {
        c += uint(min(int((id + 4294967280u)), int(array[u & 3])));
        v = uniforms[2].z;
        v += ((v ^ v) - (v / (uniforms[0].z | 1)));
        a = ((firstbitlow(b)) + (d - 2181411238u));
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        d += uniforms[(int(d) < int(c) ? c : b) & 3].w;
        [branch] if (int(uint(max(int(d), int(c)))) < int((id << (u & 31)))) { d += raw.Load(((id & 2147483648u) & 63) * 4); break; }
        a ^= (~(~a));
      } }
    } else {
      [branch] if ((uniforms[0].z + v) < uint(min(int(u), int(1473766354u)))) {
        d += (array[c & 3] - (-a));
      } else {
        b += c;
        u = (int((v + v)) < int(source[u % 42].w) ? min(v, 2308214039u) : u);
        [branch] if (int((int(c) < int(c) ? b : c)) < int((firstbitlow(b)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += (uniforms[3].z | 2147483647u);
      }
      d = ((b & 3) != (min(d, 5u) & 3) ? (b + id) : (v & c));
      [branch] if (int(uniforms[uniforms[0].z & 3].w) < int((u | 2105155616u))) {
        c = (b * 64u);
      } else {
        u = (reversebits((v % (u | 2))));
        b ^= array[(id / (3893014278u | 1)) & 3];
      }
    }
    b += a;
  } else {
    c ^= (int(source[d % 42].w) >= int((a | 222817976u)) ? (id - id) : uint(int(a) >> (2973371509u & 31)));
  }
  [branch] if (((c ^ id) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (int((uint(abs(int(c))))) >= int(id)) { u = (uint(abs(int(uint(int(i0) >> (i0 & 31)))))); break; }
      [branch] if (int(min(v, u)) < int(raw.Load((u & 63) * 4))) {
        array[(d >> (id & 31)) & 3] = uint(max(int((reversebits(d))), int(641u)));
        u = (uint(min(int(uniforms[3].z), int(3478773798u))) + (i0 / (u | 1)));
        d += d;
      }
    } }
    a = (max(b, b) ^ 16u);
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if ((((countbits(b)) ^ (uint(abs(int(d))))) & 1) == 0) { u = uniforms[(u << (i0 & 31)) & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u ^= uniforms[i0 & 3].w;
      [branch] if (int((~u)) < int((c - 65u))) {
        { uint t = b; b = d; d = t; }
        array[(a * a) & 3] = array[(countbits(b)) & 3];
        u += v;
        [branch] if (int(min(c, 1204886931u)) < int((c ^ b))) { continue; }
      } else {
        c += id;
        c ^= uint(min(int(id), int((id ^ 1971937291u))));
        u += uniforms[1].z;
      }
      [forcecase] switch ((int(i0) < int(v) ? v : uniforms[3].z) & 7) {
      case 6: {
        array[(firstbitlow(a)) & 3] = ((d % (c | 2)) | 7u);
        break;
      }
      case 3: {
        c = id;
        break;
      }
      case 5: {
        [branch] if ((uint(int(u) >> (1023933837u & 31)) & 3) != (uint(max(int(u), int(594339650u))) & 3)) { a = ((id & 7) < 3 ? d : uint(max(int(v), int(1155896445u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        v = (uniforms[uniforms[2].z & 3].w * 854660881u);
        break;
      }
      }
    } }
  }
  a ^= b;
  [branch] if ((id & 7) < 6) {
    u += (firstbitlow(u));
    [branch] if ((id & 7) < 3) {
      { uint t = b; b = d; d = t; }
      [forcecase] switch (uniforms[2].z & 7) {
      case 7: {
        array[(d + d) & 3] = max((v + u), 65535u);
        array[a & 3] = (typed[id & 63] << (3u & 31));
        break;
      }
      case 5: {
        u ^= uniforms[v & 3].w;
        break;
      }
      case 1:
      default: {
        d += ((b * c) + 187254611u);
        [branch] if (source[u % 42].x < (v ^ v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 4: {
        array[min(c, 65u) & 3] = (b & u);
        break;
      }
      }
      [branch] if ((array[v & 3] & 3) != (max(id, id) & 3)) {
        v ^= ((uniforms[2].z & 3) != ((u - 2147483648u) & 3) ? (uniforms[3].z + u) : v);
        b ^= ((b % (d | 2)) - max(a, d));
        u = uint(max(int((v / (uniforms[0].z | 1))), int((v < v ? v : uniforms[3].z))));
      } else {
        c += uint(min(int((b * a)), int(32u)));
        [branch] if (int((((a ^ b) & 1) == 0 ? b : c)) >= int((c >> (1259550304u & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = (uint(int(uniforms[0].z) >> (u & 31)) | (v % (v | 2)));
      }
      b = ((d | 732143130u) << (max(c, 2349880580u) & 31));
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      u ^= ((uniforms[1].z * v) / (65u | 1));
      d = (d / (2635590739u | 1));
      [branch] if ((uniforms[3].z + u) < uint(min(int(u), int(2u)))) {
        u ^= (min(v, uniforms[0].z) | (uniforms[2].z - uniforms[0].z));
        [branch] if ((id & 7) < 6) { continue; }
        d += uint(max(int(uniforms[a & 3].w), int(uint(max(int(d), int(id))))));
      }
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 31) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 6) % 42];
  result[id] = r;
}
