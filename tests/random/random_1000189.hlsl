cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(b) < int((id < id ? v : id))) {
      [branch] if (int(array[b & 3]) >= int(u)) {
        array[(a * d) & 3] = (min(d, id) + 1937116818u);
      } else {
        b ^= uint(min(int(uint(int(b) >> (16u & 31))), int(uniforms[d & 3].w)));
        c += id;
        a ^= ((i0 * 114088305u) | 64u);
      }
      [branch] if ((((a ^ c) & 1) == 0 ? c : id) >= (d / (588233878u | 1))) { { uint t = a; a = c; c = t; } continue; }
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (uint(min(int(b), int(1866936232u))) < (countbits(c))) { break; }
      b ^= uint(int((uint(abs(int(v))))) >> (31u & 31));
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        b ^= ((i0 * i0) * d);
        v ^= min(i2, 3714275068u);
        { uint t = d; d = c; c = t; }
      } }
    } }
    { uint t = b; b = d; d = t; }
    [branch] if (uint(max(int(uniforms[3].z), int(2147483648u))) >= v) { { uint t = c; c = b; b = t; } continue; }
  } }
  b ^= array[a & 3];
  array[(b / (id | 1)) & 3] = (-a);
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    a ^= ((id & 7) < 4 ? (int(id) < int(i0) ? b : id) : (a ^ c));
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (int(c) >= int(b)) { continue; }
      [branch] if (((c >> (1203922578u & 31)) & 3) != (uint(int(id) >> (c & 31)) & 3)) { continue; }
    } }
    { uint t = b; b = c; c = t; }
    [branch] if ((id & 7) < 4) { break; }
  } }
  v += u;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch (min(a, b) & 7) {
    case 6:
    case 0: {
      u ^= uniforms[1].z;
      d += a;
      break;
    }
    }
  } }
  [branch] if (a >= (d < c ? a : v)) {
    a = (((c << (v & 31)) & 3) != (uniforms[0].z & 3) ? (u | b) : (a | 31u));
    c ^= c;
    [branch] if ((a | id) < d) {
      [branch] if ((uint(int(uniforms[0].z) >> (uniforms[0].z & 31)) & 3) != ((v % (uniforms[2].z | 2)) & 3)) {
        array[(a >> (c & 31)) & 3] = (-u);
        v += uniforms[(u >> (v & 31)) & 3].w;
      } else {
        u ^= ((uniforms[1].z + u) & u);
        d += ((firstbithigh(id)) >> ((d | 2147483648u) & 31));
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c += min(max(u, d), 5u);
        u = uint(int(v) >> ((i0 & 3289614699u) & 31));
        d ^= ((id / (3890470464u | 1)) | 1400201275u);
        v ^= (~(uint(abs(int(u)))));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c += uint(min(int(a), int((c - d))));
        a += ((int(id) < int(id) ? a : a) + 2653618440u);
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int(uint(max(int(c), int(i0)))) < int(a)) { v += v; continue; }
      } }
      a += u;
      v += ((firstbithigh(v)) ^ 2452521041u);
    }
  } else {
    u += (firstbitlow((uniforms[1].z + v)));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((id & 7) < 1) { continue; }
    } }
    [branch] if ((b + 2496106152u) < uint(min(int(c), int(c)))) {
      b = id;
      [branch] if (id >= id) {
        u += u;
      }
      [branch] if (int((id >> (id & 31))) < int(uint(min(int(c), int(b))))) {
        array[(v >> (b & 31)) & 3] = ((b | id) >> ((d % (c | 2)) & 31));
        a += b;
        a ^= (~uint(int(c) >> (b & 31)));
        v += uniforms[uniforms[0].z & 3].w;
      } else {
        c += a;
        array[(id ^ 3916545837u) & 3] = (min(id, d) ^ 2579445184u);
        { uint t = b; b = d; d = t; }
        a = ((c | id) >> (2147483647u & 31));
      }
    } else {
      a += c;
    }
    [forcecase] switch ((d | a) & 7) {
    case 2:
    case 5: {
      [branch] if (int((id ^ 7002612u)) < int((id | 2546182254u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      u = (uniforms[3].z + (v ^ 32u));
      break;
    }
    case 6: {
      c ^= (~(c | 2161354433u));
      break;
    }
    case 4: {
      [forcecase] switch ((v & v) & 7) {
      case 0:
      case 2: {
        v = (uint(int(uniforms[3].z) >> (u & 31)) & uniforms[v & 3].w);
        break;
      }
      }
      [branch] if (((d % (d | 2)) & 3) != (u & 3)) {
        u += v;
      } else {
        { uint t = d; d = c; c = t; }
      }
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
  result[id] = r;
}
