cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (array[id & 3] < (id / (b | 1))) {
    [branch] if ((int(id) >= int(v) ? a : a) < uint(int(b) >> (d & 31))) { v = ((countbits(uniforms[2].z)) / (u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    a = ((d ^ 1984029173u) << (max(c, d) & 31));
    [branch] if (((id ^ b) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  b = (a % (31u | 2));
  [branch] if (d < d) {
    v ^= ((firstbithigh(v)) * uniforms[0].z);
    v = (u < (int(v) < int(u) ? v : uniforms[3].z) ? uniforms[3].z : (uniforms[3].z << (uniforms[2].z & 31)));
  }
  [forcecase] switch (d & 7) {
  case 3: {
    c ^= uint(min(int(uint(max(int(v), int(1605875652u)))), int(1637542496u)));
    break;
  }
  case 1: {
    d += b;
    a = (countbits((id * 2218000558u)));
    break;
  }
  case 0: {
    a ^= (firstbitlow((u << (3172021237u & 31))));
    break;
  }
  case 4: {
    u = (int(uint(int(v) >> (1388089612u & 31))) < int((v & uniforms[0].z)) ? u : uint(int(v) >> (u & 31)));
    break;
  }
  case 5: {
    d ^= (firstbitlow(uniforms[c & 3].w));
    break;
  }
  }
  [branch] if (uint(min(int(u), int(uniforms[3].z))) >= (v << (v & 31))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch (v & 7) {
      default: {
        u = (uint(min(int(u), int(v))) ^ (v / (65u | 1)));
        [branch] if ((id & 7) < 2) { v += max((uniforms[1].z % (u | 2)), 641u); break; }
        break;
      }
      case 1: {
        v += uniforms[(u >> (u & 31)) & 3].w;
        { uint t = c; c = b; b = t; }
        break;
      }
      case 2: {
        c += ((d ^ 2719874794u) % ((countbits(v)) | 2));
        c ^= uint(int((c / (v | 1))) >> (2u & 31));
        break;
      }
      case 4: {
        c += a;
        break;
      }
      }
      [branch] if (max(i0, 1461314857u) >= min(u, 502411306u)) { break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int(min(b, 3659959708u)) >= int((b - b))) { continue; }
        b += id;
        c = array[uniforms[b & 3].w & 3];
        d ^= c;
      } }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        d += (((a & 3) != (id & 3) ? c : d) | (d / (d | 1)));
        a = (((c * c) & 3) != (uniforms[3].z & 3) ? b : (c ^ 2464468128u));
        d += array[(a + b) & 3];
        c = ((b & a) & (a + b));
      } }
    } }
    [branch] if ((uniforms[2].z & 3) != ((v - u) & 3)) {
      [branch] if ((a | b) >= max(c, d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    c ^= uint(min(int(b), int(255u)));
    [branch] if ((uniforms[v & 3].w & 3) != ((u / (32u | 1)) & 3)) {
      c = uint(min(int(uint(int(a) >> (b & 31))), int(641u)));
      { uint t = b; b = c; c = t; }
    }
  } else {
    a = c;
    [branch] if (v >= ((uniforms[0].z & 3) != (v & 3) ? v : v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b = ((((a ^ u) & 1) == 0 ? c : id) << (65u & 31));
    [branch] if (int(uniforms[0].z) >= int((uniforms[2].z + 3u))) {
      [branch] if (int(uniforms[uniforms[1].z & 3].w) < int(uniforms[2].z)) {
        b ^= array[(c % (b | 2)) & 3];
        d = ((id % (d | 2)) / (3353571099u | 1));
        [branch] if ((id % (b | 2)) < b) { v = u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      array[(b / (1136027890u | 1)) & 3] = min((~id), (firstbitlow(a)));
      v = (v >> (min(u, u) & 31));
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
