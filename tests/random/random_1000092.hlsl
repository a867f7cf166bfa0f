cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(b) < int(uint(int(d) >> (c & 31)))) {
    [branch] if (int(uint(max(int(d), int(c)))) >= int((b ^ 4294967280u))) {
      [branch] if ((id & 7) < 2) { b = (max(d, 4294967280u) & (d + id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((u / (i0 | 1)) >= max(u, 32u)) {
        b = a;
        c = uniforms[b & 3].w;
        c += max(uint(max(int(uniforms[3].z), int(uniforms[3].z))), (b + 31u));
      }
    } }
  } else {
    c ^= a;
    [branch] if (((u / (uniforms[3].z | 1)) & 3) != (v & 3)) {
      d ^= d;
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((d % (1022777753u | 2)) < (b >> (3269635629u & 31))) { b = b; break; }
        [branch] if (int((d ^ i0)) >= int((countbits(c)))) { { precise uint t = (((float(a & 0xFFFF) * 0.25) - 65536.0) < (2.5e9 * asfloat(b)) ? b : 3372100062u); c ^= t; } break; }
        c ^= uint(max(int((uint(abs(int(u))))), int(1870222500u)));
        v = (max(uniforms[1].z, 7u) >> (2077400756u & 31));
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= uniforms[1].z;
        b += ((a | a) ^ d);
      } }
    }
    [forcecase] switch ((u - a) & 7) {
    case 5:
    default: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { precise uint t = ((d / (b | 1)) | (b + a)); a += t; }
        [branch] if ((v & i0) < id) { continue; }
        u = v;
      } }
      c += ((reversebits(d)) * d);
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[max(a, c) & 3] = (c ^ (d + c));
        [branch] if (((v ^ (uniforms[3].z + v)) & 1) == 0) { { precise uint t = uniforms[2].z; d = t; } break; }
      } }
      break;
    }
    case 1: {
      [branch] if (uniforms[1].z >= (v & 1686952195u)) { { precise uint t = a; d += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 2:
    case 4: {
      c ^= ((a * id) / (2646207978u | 1));
      break;
    }
    }
    u ^= ((uniforms[0].z ^ uniforms[1].z) + (u / (v | 1)));
  }
  { precise uint t = (id ^ 1887787062u); a = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    v += ((uniforms[uniforms[3].z & 3].w & 3) != ((i0 * 2878093810u) & 3) ? (u - 65535u) : uniforms[u & 3].w);
    [branch] if (max(u, 64u) < (i0 & i0)) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b ^= (int(c) >= int(((id & 7) < 3 ? b : c)) ? max(id, a) : uint(max(int(d), int(0u))));
        c ^= b;
        { precise uint t = ((firstbithigh(uniforms[1].z)) ^ 217798535u); a ^= t; }
      } }
      a ^= ((a & b) >> ((a % (a | 2)) & 31));
      [forcecase] switch (uniforms[1].z & 7) {
      case 3: {
        [branch] if (int((uniforms[2].z * b)) < int((a >> (3990862883u & 31)))) { break; }
        break;
      }
      case 5: {
        d ^= ((i0 + a) << (1u & 31));
        array[(b >> (id & 31)) & 3] = v;
        break;
      }
      case 2:
      case 4:
      case 6: {
        c += (-(d + uniforms[0].z));
        [branch] if (int(u) < int((uint(abs(int(u)))))) { break; }
        break;
      }
      default: {
        { precise uint t = uniforms[(countbits(id)) & 3].w; b += t; }
        break;
      }
      }
      [branch] if ((a / (1426180864u | 1)) < b) { { precise uint t = (d * (id % (b | 2))); c += t; } break; }
    }
  } }
  u ^= min((uniforms[3].z >> (655203690u & 31)), 2916441755u);
  [branch] if (int((u / (541237789u | 1))) < int((-v))) {
    b = ((u << (uniforms[1].z & 31)) >> (3u & 31));
    a ^= ((v | c) << ((d / (c | 1)) & 31));
    [branch] if ((id & 7) < 1) {
      { uint t = a; a = d; d = t; }
      d = c;
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((int(u) < int(uniforms[0].z) ? u : i0) & 3) != (uint(min(int(i0), int(v))) & 3)) {
        [branch] if ((id & 7) < 2) { { precise uint t = ((a / (i0 | 1)) * 2147483648u); d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = ((b * c) / ((countbits(c)) | 1)); b = t; }
        [branch] if (((b >> (5u & 31)) & 3) != (uint(int(v) >> (c & 31)) & 3)) { continue; }
        [branch] if (a >= b) { break; }
      }
      [forcecase] switch ((uniforms[2].z + 0u) & 7) {
      case 0: {
        b = min((u >= b ? u : c), array[u & 3]);
        { precise uint t = (max(a, 181256088u) * 641u); d += t; }
        break;
      }
      case 2: {
        [branch] if (int((firstbithigh(id))) >= int(id)) { d ^= array[(b & d) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += array[(d ^ b) & 3];
        break;
      }
      default: {
        [branch] if ((uint(abs(int(i0)))) >= v) { break; }
        b ^= uint(int((a + 4294967280u)) >> (i0 & 31));
        break;
      }
      case 1: {
        b ^= uint(int((i0 * d)) >> ((b & 7u) & 31));
        array[(u >= d ? b : u) & 3] = uniforms[(id << (705410893u & 31)) & 3].w;
        break;
      }
      case 6: {
        { uint t = d; d = c; c = t; }
        { precise uint t = (min(a, 1070572790u) * 5u); a = t; }
        break;
      }
      }
      d += i0;
      [branch] if (min(i0, 2280769151u) < uint(max(int(uniforms[2].z), int(uniforms[0].z)))) {
        b += i0;
      } else {
        c += ((d >> (463110862u & 31)) >> (1104087768u & 31));
        b ^= ((firstbitlow(a)) & (b % (d | 2)));
      }
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(min(i0, 255u)) < int((i0 * uniforms[0].z))) { a = ((firstbitlow(id)) | 2222983790u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
  }
  { precise uint t = ((b | a) >> (a & 31)); d ^= t; }
  a = uint(min(int((d / (64u | 1))), int((id ^ 4132173884u))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 36) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 26) % 42];
  result[id] = r;
}
