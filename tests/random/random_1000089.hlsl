// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        b = array[d & 3];
      } }
      [branch] if (int((-id)) < int(array[c & 3])) { continue; }
      b += c;
      [branch] if (((firstbithigh(c)) & 3) != (array[c & 3] & 3)) { { uint t = b; b = c; c = t; } continue; }
    } }
    [branch] if ((min(a, b) & 3) != ((b >= id ? d : d) & 3)) {
      [branch] if (int(uint(int(uniforms[1].z) >> (3323245856u & 31))) < int(a)) { d = max(id, (a % (b | 2))); continue; }
      u = uniforms[3].z;
      [branch] if (int((b << (5u & 31))) >= int((a / (b | 1)))) { continue; }
      [branch] if ((d << (uniforms[3].z & 31)) >= (i0 << (32u & 31))) { continue; }
    }
    [branch] if (int(i0) < int(min(i0, u))) {
      [branch] if (uniforms[i0 & 3].w < uniforms[uniforms[2].z & 3].w) { a ^= d; break; }
      c = d;
      c += min((b & d), (id / (3458573568u | 1)));
      [branch] if (int((b - c)) < int(array[d & 3])) {
        [branch] if (a >= (id + id)) { break; }
        array[uint(min(int(c), int(1440278357u))) & 3] = ((a % (a | 2)) + uint(max(int(uniforms[0].z), int(d))));
        { uint t = c; c = d; d = t; }
      } else {
        b = (id / ((c | 16u) | 1));
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((uint(abs(int(b)))) < (firstbitlow(d))) { array[(b << (16u & 31)) & 3] = (reversebits((id ^ d))); break; }
        d += (b * (i1 - 0u));
        [branch] if (i1 >= i0) { continue; }
        c ^= ((a << (id & 31)) + 722673817u);
      } }
    }
  } }
  c += max((countbits(b)), id);
  { uint t = d; d = c; c = t; }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((b << (2702640347u & 31)) < array[id & 3]) { d += uint(min(int((d & a)), int((uint(abs(int(a))))))); break; }
    [branch] if ((id & 7) < 5) {
      [branch] if (((array[d & 3] ^ (b * uniforms[3].z)) & 1) == 0) {
        b = source[(int(id) < int(c) ? b : a) % 42].y;
      } else {
        a ^= (int(u) >= int(a) ? (countbits(u)) : b);
        b += uint(max(int(c), int(max(b, 255u))));
        b += ((id ^ 2966241974u) >> (65u & 31));
      }
      [branch] if (int((c - id)) < int(uint(min(int(b), int(b))))) { continue; }
      c += i0;
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { uint t = b; b = c; c = t; }
        array[typed[a & 63] & 3] = array[b & 3];
        d ^= min(typed[a & 63], (uint(abs(int(a)))));
      } }
      [branch] if ((b & d) >= (a - 1940905537u)) {
        [branch] if (typed[i0 & 63] >= (i0 ^ u)) { c += b; continue; }
        [branch] if (((uniforms[i0 & 3].w ^ (u * i0)) & 1) == 0) { c += (typed[c & 63] / (d | 1)); break; }
      } else {
        c += b;
        [branch] if ((a & 3) != ((d + a) & 3)) { continue; }
        a += (c / (3089436703u | 1));
      }
      b ^= (source[a % 42].z << (d & 31));
    }
    c ^= min(typed[a & 63], (a ^ 32u));
    { uint t = d; d = a; a = t; }
  } }
  [forcecase] switch (v & 7) {
  case 6: {
    [branch] if ((id << (2805548660u & 31)) >= array[a & 3]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 0:
  case 7:
  case 5: {
    array[uint(max(int(c), int(a))) & 3] = u;
    d += (countbits((c < d ? a : d)));
    break;
  }
  case 3: {
    { uint t = d; d = b; b = t; }
    break;
  }
  default: {
    d = uint(min(int((a - a)), int(source[d % 42].y)));
    break;
  }
  }
  [forcecase] switch (uint(int(v) >> (uniforms[0].z & 31)) & 7) {
  case 1: {
    [branch] if ((c - a) < (d >> (a & 31))) {
      [branch] if ((((-c) ^ (firstbithigh(id))) & 1) == 0) {
        d = (c % ((v / (65u | 1)) | 2));
        [branch] if ((((u - v) ^ (u | v)) & 1) == 0) { c = d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } else {
      a ^= max(id, array[d & 3]);
      array[(countbits(c)) & 3] = (uint(min(int(v), int(4294967280u))) / (0u | 1));
      [branch] if (int(raw.Load((u & 63) * 4)) < int(uint(max(int(v), int(u))))) {
        array[(b % (b | 2)) & 3] = (uint(min(int(d), int(2421882205u))) >> (1962155305u & 31));
        u = (~(uniforms[3].z >= u ? v : v));
      }
      b += ((firstbitlow(u)) * 16u);
    }
    b ^= id;
    break;
  }
  default: {
    [branch] if ((id & b) < uniforms[0].z) {
      b = uniforms[0].z;
    } else {
      a ^= (uint(min(int(b), int(u))) << (3986184753u & 31));
      [branch] if (((uniforms[v & 3].w ^ uniforms[0].z) & 1) == 0) { c += uint(max(int((b ^ 0u)), int(b))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  case 6: {
    [branch] if (((id << (820711032u & 31)) & 3) != ((-u) & 3)) {
      v = v;
      [branch] if (int(uint(min(int(b), int(c)))) < int((a - uniforms[2].z))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  case 5: {
    [branch] if (int((firstbitlow(u))) >= int(uint(min(int(u), int(2u))))) {
      b += (min(b, a) * a);
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[b & 3] = d;
        [branch] if (int((v - 1u)) >= int((v - uniforms[2].z))) { continue; }
      } }
    }
    break;
  }
  case 0: {
    [branch] if (((a ^ (d ^ 255u)) & 1) == 0) { array[source[c % 42].x & 3] = (b | uniforms[u & 3].w); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      array[uniforms[3].z & 3] = a;
      [branch] if ((id & 7) < 4) { continue; }
      [branch] if (((uint(int(u) >> (i0 & 31)) ^ (u | v)) & 1) == 0) {
        [branch] if (id >= (b + d)) { break; }
        array[(u ^ id) & 3] = v;
      }
    } }
    break;
  }
  case 7: {
    b ^= (uint(int(id) >> (314178928u & 31)) & id);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 41) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedExchange(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[35], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 31) % 42];
  result[id] = r;
}
