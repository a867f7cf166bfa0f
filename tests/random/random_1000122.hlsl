cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((v / (uniforms[2].z | 1)) < (v < u ? v : u)) {
    v ^= (uint(int(uniforms[3].z) >> (uniforms[1].z & 31)) % (uniforms[u & 3].w | 2));
    a += ((id & 7) < 5 ? (a ^ a) : (c ^ id));
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (((v ^ min(uniforms[2].z, v)) & 1) == 0) {
        c = array[array[id & 3] & 3];
        [branch] if ((id << (1731904184u & 31)) < (b + a)) { continue; }
      } else {
        b = (max(d, a) * 2u);
      }
    } }
    v ^= (int(i0) >= int((((v ^ v) & 1) == 0 ? v : i0)) ? u : uniforms[3].z);
  } }
  [forcecase] switch ((-uniforms[2].z) & 7) {
  case 7:
  case 3:
  case 2: {
    b ^= (firstbitlow(min(d, 4294967280u)));
    break;
  }
  }
  [branch] if ((d < id ? c : c) >= (d % (d | 2))) {
    d ^= uniforms[1].z;
    d += id;
    v = (uint(min(int(v), int(u))) + (u | v));
    [branch] if ((id & 7) < 4) {
      [branch] if ((id & 7) < 1) {
        v += uint(max(int(uniforms[2].z), int(min(v, v))));
        b ^= array[(-a) & 3];
      } else {
        { uint t = c; c = b; b = t; }
        array[array[id & 3] & 3] = ((reversebits(c)) | b);
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if ((u | i0) < (firstbithigh(v))) { continue; }
        v = (firstbitlow((int(uniforms[2].z) < int(uniforms[2].z) ? u : i0)));
        a = uint(max(int((firstbithigh(a))), int((c % (619837459u | 2)))));
      } }
      [branch] if (int(uint(max(int(id), int(b)))) < int(((id & 7) < 1 ? id : id))) {
        d ^= c;
        a = ((id * id) % (641u | 2));
        a ^= ((c + 7u) >> (2147483647u & 31));
      } else {
        c += id;
        array[uint(min(int(d), int(16u))) & 3] = c;
        array[id & 3] = (uint(max(int(a), int(2u))) | (a >> (a & 31)));
      }
    }
  } else {
    u += ((u ^ uniforms[1].z) - 1735901265u);
    b ^= id;
    a ^= (uniforms[d & 3].w - uint(min(int(a), int(2147483648u))));
  }
  [branch] if ((((id & 1609677220u) ^ a) & 1) == 0) {
    [branch] if ((a >> (a & 31)) >= u) { c += a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      array[array[v & 3] & 3] = (-id);
      d ^= (a << ((id * d) & 31));
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c = ((uint(abs(int(d)))) % (525676315u | 2));
        v += i0;
        a += min((id >= b ? d : d), typed[a & 63]);
        u = (uint(max(int(u), int(v))) % ((i0 + u) | 2));
      } }
      a = ((a + a) & 65535u);
    } }
    b ^= ((b & c) / (v | 1));
  }
  [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((((d >= u ? a : b) ^ (firstbitlow(d))) & 1) == 0) {
    [branch] if (int((uniforms[2].z & 1214682860u)) < int(uint(int(uniforms[3].z) >> (v & 31)))) {
      c ^= ((uint(abs(int(uniforms[1].z)))) / ((c ^ d) | 1));
      v += ((uint(abs(int(uniforms[3].z)))) + uniforms[1].z);
      v ^= u;
    } else {
      v += (uniforms[uniforms[1].z & 3].w * (reversebits(uniforms[1].z)));
    }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c += ((id & 7) < 6 ? (d >> (b & 31)) : (countbits(id)));
        [branch] if (int(uniforms[a & 3].w) < int(array[id & 3])) { d += (firstbitlow((int(b) >= int(d) ? b : a))); break; }
      } }
    } }
    array[(~c) & 3] = max((a + id), 16u);
    [branch] if (int((((uniforms[3].z ^ u) & 1) == 0 ? u : uniforms[3].z)) < int((uniforms[3].z | 32u))) {
      u += (v < uniforms[3].z ? uint(min(int(uniforms[1].z), int(262413157u))) : (-v));
      [branch] if ((v & 3) != ((v - v) & 3)) {
        v = u;
        array[(v << (65u & 31)) & 3] = (countbits(id));
        c ^= (uint(abs(int(uniforms[3].z))));
      } else {
        v = (uniforms[u & 3].w >> (uint(int(uniforms[3].z) >> (3u & 31)) & 31));
        c += array[array[id & 3] & 3];
        u += u;
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        b ^= uint(int(uint(min(int(c), int(d)))) >> (2383830891u & 31));
        { uint t = b; b = c; c = t; }
        { uint t = a; a = d; d = t; }
      } }
    } else {
      array[(countbits(b)) & 3] = uniforms[2].z;
      c ^= id;
      v += uint(max(int((uniforms[0].z >> (v & 31))), int(3677226797u)));
      d ^= ((d & 2147483648u) ^ 4294967280u);
    }
  } else {
    v = uint(int(((u & 3) != (uniforms[0].z & 3) ? v : u)) >> (uint(max(int(uniforms[0].z), int(u))) & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
