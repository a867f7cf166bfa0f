cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= (((u & 3) != (v & 3) ? v : u) < v ? (v ^ v) : uint(min(int(uniforms[3].z), int(2965009287u))));
  [branch] if ((int(b) < int(b) ? d : b) >= array[u & 3]) {
    array[d & 3] = (d | 631609649u);
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      array[uniforms[i0 & 3].w & 3] = (c % (641u | 2));
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d ^= array[(reversebits(d)) & 3];
        v ^= uint(int((u | 641u)) >> (1852240719u & 31));
        b += a;
        [branch] if ((id & 7) < 2) { u = (countbits(uniforms[3].z)); continue; }
      } }
    } }
  } else {
    [branch] if ((((id + 16777215u) ^ b) & 1) == 0) {
      array[(c << (893085338u & 31)) & 3] = uint(max(int((reversebits(id))), int((d >> (id & 31)))));
      { uint t = b; b = a; a = t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v ^= (int((-uniforms[3].z)) >= int(i0) ? v : (int(uniforms[2].z) >= int(i0) ? uniforms[3].z : i0));
        a = array[(~d) & 3];
        c = ((firstbitlow(c)) & min(a, 1363132400u));
      } }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        v ^= (countbits(raw.Load((u & 63) * 4)));
      } }
    }
    [branch] if (((id & 7) < 5 ? b : b) >= (c - a)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int(min(d, 3089829670u)) >= int(raw.Load((c & 63) * 4))) { d += u; continue; }
      } }
      [branch] if (u < (uniforms[1].z >> (u & 31))) { b = uint(min(int(max(d, 658577867u)), int(468122397u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (a >= (reversebits(a))) { continue; }
        c ^= ((c | d) % (1907225910u | 2));
        a += d;
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u += (((uniforms[2].z ^ (v * uniforms[2].z)) & 1) == 0 ? i0 : min(v, i0));
        u ^= ((i0 >> (uniforms[1].z & 31)) & uint(int(i0) >> (u & 31)));
        a = (firstbitlow(uint(max(int(v), int(a)))));
      } }
    } else {
      u = (uniforms[u & 3].w ^ (v & u));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((u & 3) != (source[u % 42].y & 3)) { continue; }
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (int((u + v)) < int(((uniforms[3].z & 3) != (i0 & 3) ? v : uniforms[0].z))) { v = ((countbits(uniforms[3].z)) | raw.Load((uniforms[3].z & 63) * 4)); continue; }
        v = (firstbithigh(((i0 & 3) != (u & 3) ? u : uniforms[1].z)));
        d ^= ((uint(abs(int(a)))) ^ 2271855361u);
      } }
      v ^= (int((u << (26735182u & 31))) < int((uniforms[2].z * uniforms[1].z)) ? v : (uniforms[2].z + uniforms[3].z));
    }
    [branch] if ((id & 7) < 4) {
      { uint t = b; b = d; d = t; }
    }
  }
  c ^= (uniforms[b & 3].w >> (2532956585u & 31));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((((uint(abs(int(u)))) ^ uniforms[i0 & 3].w) & 1) == 0) { b ^= (max(d, 2593189147u) >> (uint(max(int(a), int(255u))) & 31)); continue; }
    v = uint(min(int((u / (1561987093u | 1))), int(max(uniforms[0].z, u))));
    [branch] if (int((b - d)) >= int(min(id, c))) { continue; }
  } }
  [forcecase] switch (array[c & 3] & 7) {
  case 2: {
    array[(d << (id & 31)) & 3] = (uniforms[id & 3].w << (max(d, id) & 31));
    break;
  }
  case 0: {
    c = id;
    break;
  }
  case 1: {
    v ^= uniforms[(uniforms[3].z / (uniforms[0].z | 1)) & 3].w;
    break;
  }
  default: {
    v += ((~u) >> ((uniforms[1].z * uniforms[2].z) & 31));
    v += ((uniforms[3].z * 1352338086u) * u);
    break;
  }
  }
  [branch] if (int((uniforms[1].z + u)) >= int(uint(min(int(v), int(v))))) {
    [branch] if (((c & 4294967280u) & 3) != ((id << (d & 31)) & 3)) {
      c = id;
      [branch] if (uint(max(int(v), int(uniforms[0].z))) < min(v, u)) {
        { uint t = b; b = a; a = t; }
        u ^= (int((uint(abs(int(u))))) >= int(u) ? (uint(abs(int(v)))) : uint(min(int(u), int(uniforms[0].z))));
      } else {
        b += array[a & 3];
        c += a;
      }
    } else {
      b = c;
    }
  } else {
    b ^= (d >> ((~d) & 31));
    [forcecase] switch (uniforms[1].z & 7) {
    default: {
      c += uint(max(int(uniforms[1].z), int(array[b & 3])));
      b ^= max((uniforms[3].z | d), max(b, 2147483647u));
      break;
    }
    case 3: {
      { uint t = d; d = b; b = t; }
      array[(int(uniforms[1].z) < int(c) ? b : b) & 3] = array[d & 3];
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c = (uint(min(int(c), int(d))) / (2462818932u | 1));
      } }
      break;
    }
    case 6: {
      { uint t = d; d = b; b = t; }
      [branch] if ((((u - 0u) ^ u) & 1) == 0) {
        [branch] if ((((uniforms[1].z - 754842054u) ^ (v - 16777215u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= ((v & 3) != (v & 3) ? (firstbitlow(u)) : uniforms[0].z);
      }
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c += array[uniforms[0].z & 3];
      } }
      break;
    }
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
  r.y += exchange[(id + 13) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 25) % 42];
  result[id] = r;
}
