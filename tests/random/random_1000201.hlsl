cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((v / (v | 1)) & 7) {
  case 5: {
    [branch] if ((((((a ^ c) & 1) == 0 ? d : v) ^ ((v & 3) != (id & 3) ? b : c)) & 1) == 0) { d = ((id & 7) < 3 ? (d + uniforms[0].z) : array[uniforms[2].z & 3]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((((u + uniforms[3].z) ^ (((u ^ uniforms[2].z) & 1) == 0 ? u : u)) & 1) == 0) {
      [branch] if (int(raw.Load((v & 63) * 4)) < int((countbits(u)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (i0 < v) { u = (uint(max(int(u), int(uniforms[3].z))) << (3573827077u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [branch] if (((reversebits(uniforms[2].z)) & 3) != (uint(max(int(u), int(32u))) & 3)) {
        { precise uint t = (b >> (2222533790u & 31)); b += t; }
        { uint t = d; d = a; a = t; }
        array[a & 3] = id;
      } else {
        b = (((c & 65u) & 3) != (min(a, d) & 3) ? uniforms[uniforms[3].z & 3].w : min(b, a));
        { uint t = d; d = b; b = t; }
      }
    }
    break;
  }
  default: {
    [branch] if ((uniforms[1].z + uniforms[1].z) >= (int(v) >= int(v) ? u : v)) {
      [branch] if ((((u * 1110441329u) ^ (uniforms[2].z % (u | 2))) & 1) == 0) {
        array[array[c & 3] & 3] = ((((uint(abs(int(b)))) ^ uint(max(int(c), int(693053096u)))) & 1) == 0 ? (reversebits(id)) : typed[c & 63]);
      }
      c ^= v;
      [branch] if (((firstbitlow(id)) & 3) != (b & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { precise uint t = a; a = t; }
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((uniforms[3].z / (u | 1))) < int(b)) {
        b += (int(d) >= int((b * c)) ? raw.Load((c & 63) * 4) : c);
        b = (countbits((d >> (a & 31))));
      } else {
        { precise uint t = uint(max(int(c), int(array[u & 3]))); d ^= t; }
        b ^= (array[c & 3] / (1252715633u | 1));
        { precise uint t = (uniforms[3].z ^ d); b = t; }
        b ^= uint(max(int(uint(min(int(i0), int(uniforms[2].z)))), int(uint(int(b) >> (3274827445u & 31)))));
      }
      { precise uint t = (min(u, 65535u) % (uniforms[3].z | 2)); a += t; }
    } }
    break;
  }
  }
  a ^= uint(max(int((a << (2147483647u & 31))), int((countbits(d)))));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if ((id & 7) < 4) {
        b += (uint(max(int(c), int(b))) << (65535u & 31));
        a ^= uint(max(int((d ^ c)), int(65535u)));
      } else {
        [branch] if ((((v & v) ^ (i0 & u)) & 1) == 0) { { precise uint t = array[uint(int(c) >> (uniforms[0].z & 31)) & 3]; c += t; } break; }
        { uint t = a; a = d; d = t; }
      }
    } }
    [branch] if ((u % (835762029u | 2)) < (firstbithigh(u))) {
      [branch] if (int(v) < int((~i0))) {
        d += (reversebits((id % (id | 2))));
        a ^= (uint(int(c) >> (3128750177u & 31)) | uint(int(id) >> (b & 31)));
        b ^= (uint(abs(int((i0 + id)))));
      } else {
        d ^= max(id, uint(min(int(a), int(d))));
        { precise uint t = (uint(max(int(id), int(270363002u))) % (id | 2)); d = t; }
      }
      [branch] if (((c + d) & 3) != ((uint(abs(int(v)))) & 3)) {
        [branch] if (((max(a, 4063937210u) ^ uint(min(int(id), int(id)))) & 1) == 0) { break; }
      }
      [branch] if (int(v) >= int((reversebits(uniforms[2].z)))) {
        b = (id >> (31847056u & 31));
        [branch] if ((u + 2670850445u) >= v) { { precise uint t = (a << (3612482432u & 31)); a ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[id & 3] = a;
      } else {
        a += array[(b / (255u | 1)) & 3];
        { uint t = d; d = b; b = t; }
        { precise uint t = uint(max(int((b | 1760415984u)), int(((id & 7) < 5 ? a : a)))); a += t; }
      }
      c = id;
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      array[uint(int(b) >> (3896493040u & 31)) & 3] = id;
      c = source[array[v & 3] % 42].x;
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        { precise uint t = ((c | d) | (i2 | 3487031057u)); d ^= t; }
        d ^= (a | array[d & 3]);
        array[id & 3] = uint(min(int((uint(abs(int(i1))))), int((u | b))));
        [branch] if (int((firstbitlow(i0))) >= int((i0 >> (i1 & 31)))) { { precise uint t = ((((a | 2597683083u) ^ uint(int(c) >> (491631867u & 31))) & 1) == 0 ? a : (uniforms[3].z >> (3233469060u & 31))); c ^= t; } continue; }
      } }
      c ^= (countbits(min(id, id)));
    } }
  } }
  [forcecase] switch ((v * u) & 7) {
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (int((uint(abs(int(v))))) < int(uint(min(int(uniforms[2].z), int(uniforms[0].z))))) { d = b; continue; }
      [forcecase] switch (uint(int(c) >> (id & 31)) & 7) {
      default: {
        a = uint(min(int((a * u)), int((d >> (7u & 31)))));
        break;
      }
      case 2: {
        c += c;
        [branch] if ((((a >> (c & 31)) ^ min(a, b)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 5: {
        { precise uint t = ((uint(abs(int(d)))) | typed[c & 63]); c += t; }
        [branch] if (d < b) { break; }
        break;
      }
      case 7: {
        array[array[c & 3] & 3] = id;
        break;
      }
      }
      u += min(uniforms[1].z, (((i0 ^ u) & 1) == 0 ? i0 : uniforms[2].z));
    } }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((((uint(abs(int(b)))) ^ (countbits(b))) & 1) == 0) { break; }
      } }
      { precise uint t = uint(int((asfloat(a) - float(c)))); d += t; }
    } }
    break;
  }
  default: {
    [branch] if (int(source[uniforms[1].z % 42].y) >= int(v)) {
      [branch] if (v < (u << (u & 31))) {
        { precise uint t = (b ^ (reversebits(uniforms[1].z))); a = t; }
        v = uniforms[(countbits(u)) & 3].w;
      } else {
        b ^= a;
      }
      c += (countbits(uniforms[a & 3].w));
      b += (d ^ uniforms[b & 3].w);
      b = array[uint(max(int(uniforms[2].z), int(b))) & 3];
    } else {
      a ^= id;
      b = uint(int(d) >> (source[a % 42].y & 31));
    }
    break;
  }
  case 4:
  case 6:
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        v ^= ((v + v) - uint(min(int(u), int(65535u))));
        u ^= i0;
      } }
    } }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((countbits(b)) < (b << (2530052644u & 31))) { { precise uint t = uniforms[((id & 7) < 5 ? uniforms[2].z : d) & 3].w; d = t; } break; }
    [branch] if ((v & 3) != ((i0 + 3808325387u) & 3)) { break; }
    c = typed[(b >> (1634601834u & 31)) & 63];
    [branch] if (int(uint(max(int(i0), int(v)))) >= int(max(u, 0u))) {
      [branch] if (int(uint(max(int(a), int(uniforms[3].z)))) < int(d)) { b ^= (firstbitlow(id)); continue; }
      array[(id % (16777215u | 2)) & 3] = (uint(abs(int(uint(max(int(b), int(c)))))));
      { precise uint t = array[(firstbitlow(c)) & 3]; d = t; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
