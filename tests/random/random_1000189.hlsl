// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((u >> (u & 31))) >= int((uniforms[1].z >= u ? uniforms[0].z : uniforms[1].z))) {
    [branch] if (((array[c & 3] ^ a) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[(a * d) & 3] = (min(d, id) + 1937116818u);
      } }
      c = ((u - id) << (1826525551u & 31));
    }
    [branch] if (int(id) < int(min(d, 7u))) {
      [branch] if (uniforms[uniforms[1].z & 3].w < (uniforms[1].z - uniforms[0].z)) {
        u ^= uniforms[(firstbithigh(u)) & 3].w;
        b += (reversebits((d / (uniforms[3].z | 1))));
        d += (uint(abs(int((uniforms[3].z & b)))));
        v += uniforms[1].z;
      } else {
        u ^= (uint(abs(int(v))));
        u = (countbits((reversebits(u))));
        [branch] if (int((int(uniforms[2].z) >= int(v) ? v : uniforms[3].z)) >= int((u < u ? v : uniforms[1].z))) { c += c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      d += a;
    } else {
      c ^= a;
      array[(b / (id | 1)) & 3] = (-a);
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      a ^= ((id & 7) < 4 ? (int(id) < int(i0) ? b : id) : (a ^ c));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (int(c) >= int(b)) { continue; }
        [branch] if (((c >> (1203922578u & 31)) & 3) != (uint(int(id) >> (c & 31)) & 3)) { continue; }
      } }
      { uint t = b; b = c; c = t; }
      [branch] if ((id & 7) < 4) { break; }
    } }
  } else {
    v = (u - (int(uniforms[0].z) >= int(v) ? u : v));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((u - uniforms[3].z)) >= int(min(u, 422696906u))) { d += (((id & 7) < 6 ? id : d) ^ 1073166258u); break; }
      v += v;
    } }
    c += max(id, c);
  }
  [forcecase] switch ((reversebits(c)) & 7) {
  default: {
    c ^= c;
    break;
  }
  case 1: {
    c ^= array[(uniforms[0].z + a) & 3];
    d = a;
    break;
  }
  case 0: {
    b += ((v & a) ^ 4050804042u);
    break;
  }
  case 5: {
    v = uniforms[(firstbitlow(v)) & 3].w;
    d ^= ((v ^ b) >= (id + b) ? a : uint(max(int(d), int(b))));
    break;
  }
  case 6: {
    [branch] if (int((firstbitlow(uniforms[0].z))) >= int(uint(int(uniforms[2].z) >> (uniforms[2].z & 31)))) {
      array[(a * d) & 3] = d;
    } else {
      u ^= max((u % (v | 2)), uint(max(int(v), int(2421901095u))));
      u += uint(int((v * 32u)) >> ((u - 3094559520u) & 31));
    }
    [branch] if ((a & 3) != ((c - d) & 3)) { c = uniforms[uint(max(int(id), int(3444120920u))) & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 2: {
    [branch] if ((id & 7) < 3) {
      [branch] if (int(uint(int(a) >> (a & 31))) >= int(min(a, uniforms[2].z))) {
        a ^= c;
        a ^= max((c >> (a & 31)), (u | 3159345769u));
        { uint t = b; b = d; d = t; }
        v += (firstbithigh(v));
      }
      v += v;
      a += (uint(abs(int((c % (299324365u | 2))))));
    } else {
      [branch] if ((id & 7) < 1) {
        a += c;
        v ^= uint(min(int((v % (3622702586u | 2))), int(uint(min(int(uniforms[2].z), int(uniforms[3].z))))));
      } else {
        d = (id * id);
      }
      [branch] if ((a + d) >= d) {
        b = min(uint(min(int(c), int(b))), 895714293u);
        d = (b % (7u | 2));
      }
      a += (firstbitlow((firstbitlow(d))));
    }
    break;
  }
  }
  [branch] if ((((a ^ a) ^ (uint(abs(int(a))))) & 1) == 0) {
    c = array[(id << (a & 31)) & 3];
    d += c;
    v ^= (u % ((uniforms[2].z ^ 3916545837u) | 2));
  } else {
    [forcecase] switch ((id >> (v & 31)) & 7) {
    case 3:
    case 7: {
      v ^= uniforms[2].z;
      break;
    }
    case 5: {
      [branch] if (((v ^ (v | v)) & 1) == 0) {
        v += ((firstbithigh(u)) ^ (countbits(uniforms[2].z)));
        [branch] if (int(uint(max(int(d), int(c)))) >= int(b)) { d += (id ^ 7002612u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= ((d | c) ^ 64u);
        c ^= uint(int(uint(min(int(id), int(u)))) >> (b & 31));
      }
      [branch] if (int((reversebits(v))) < int(uniforms[u & 3].w)) {
        d ^= ((d * c) % (3127669219u | 2));
        c += max(array[u & 3], uint(max(int(a), int(62684970u))));
      }
      break;
    }
    }
    { uint t = a; a = b; b = t; }
    d ^= ((b << (id & 31)) >= (a & u) ? (countbits(uniforms[1].z)) : (d / (id | 1)));
  }
  [branch] if (uint(max(int(uniforms[3].z), int(d))) >= (~d)) {
    c ^= (int((d << (c & 31))) < int(((id & 7) < 5 ? d : uniforms[0].z)) ? (c ^ d) : (d << (a & 31)));
  } else {
    a = min(uint(int(v) >> (d & 31)), (c ^ id));
    u += ((((int(u) >= int(u) ? uniforms[3].z : v) ^ (v * v)) & 1) == 0 ? (uniforms[0].z | v) : (~uniforms[3].z));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
