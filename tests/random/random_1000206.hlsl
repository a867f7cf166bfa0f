cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = (uint(int(c) >> (1209893244u & 31)) + (id | b));
  b ^= v;
  [branch] if (uint(int(b) >> (3084447719u & 31)) < (c ^ id)) {
    { precise uint t = a; a ^= t; }
    [forcecase] switch ((d - 4294967280u) & 7) {
    case 4:
    case 6: {
      [branch] if (int((d % (3865839129u | 2))) < int((d - 3953192925u))) {
        b = uint(max(int(max(d, id)), int((firstbithigh(v)))));
        v += u;
        { precise uint t = max((a + b), (v + b)); d ^= t; }
      } else {
        array[array[d & 3] & 3] = (uniforms[id & 3].w / (2956216182u | 1));
        c ^= uniforms[((v & 3) != (d & 3) ? d : v) & 3].w;
        a = uint(int(c) >> (v & 31));
        { precise uint t = min((~d), (c * id)); c ^= t; }
      }
      array[array[d & 3] & 3] = (c >> ((-id) & 31));
      break;
    }
    case 5: {
      [branch] if (int((c | a)) < int(uint(min(int(a), int(d))))) {
        { precise uint t = (int(max(id, id)) >= int((~a)) ? u : array[id & 3]); d = t; }
        { precise uint t = (a | (a / (a | 1))); b += t; }
      } else {
        b ^= a;
      }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 5) { break; }
      } }
      break;
    }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch ((v << (u & 31)) & 7) {
      case 4: {
        { precise uint t = ((i0 & d) / (asuint(clamp(float(int(uniforms[3].z)), -1e30, 1e30)) | 1)); c += t; }
        b = (int((b < c ? d : id)) < int((u | a)) ? (b | b) : min(id, b));
        break;
      }
      case 7: {
        { uint t = a; a = d; d = t; }
        a += a;
        break;
      }
      default: {
        [branch] if ((int(i0) < int(i0) ? uniforms[1].z : uniforms[2].z) < (u + v)) { d ^= (uint(abs(int((((b ^ d) & 1) == 0 ? id : c))))); break; }
        c += array[(uint(abs(int(v)))) & 3];
        break;
      }
      }
      [branch] if (u >= (uniforms[2].z % (64u | 2))) { continue; }
    } }
    [branch] if (int((uniforms[2].z / (b | 1))) < int(id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    a = c;
  }
  b ^= d;
  { uint t = b; b = a; a = t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((c >> (id & 31))) >= int(uint(max(int(c), int(2591620217u))))) {
      [forcecase] switch ((u * a) & 7) {
      case 0: {
        a += (uint(int(a) >> (16u & 31)) * array[a & 3]);
        break;
      }
      case 1:
      case 2: {
        b += ((countbits(c)) / ((uniforms[1].z | id) | 1));
        u += (firstbithigh(v));
        break;
      }
      case 5: {
        array[array[uniforms[1].z & 3] & 3] = (uniforms[c & 3].w | (d >> (id & 31)));
        break;
      }
      }
      { precise uint t = min(uint(int(id) >> (c & 31)), (b - a)); c += t; }
      [branch] if (((countbits(b)) & 3) != (uniforms[uniforms[1].z & 3].w & 3)) {
        [branch] if (((((id & 7) < 6 ? a : c) ^ (u & c)) & 1) == 0) { break; }
        d = (int((firstbithigh(d))) >= int((a >= v ? d : d)) ? ((id & 7) < 5 ? u : b) : (countbits(c)));
      } else {
        c = c;
        array[d & 3] = (d / (1238911871u | 1));
      }
    } else {
      [forcecase] switch (min(a, id) & 7) {
      case 1: {
        b = uint(min(int((id ^ id)), int(2951407683u)));
        [branch] if ((v * d) >= array[b & 3]) { break; }
        break;
      }
      case 2: {
        b ^= uniforms[(int(id) < int(b) ? c : c) & 3].w;
        break;
      }
      case 5: {
        { uint t = d; d = a; a = t; }
        [branch] if ((id & 3) != ((a ^ d) & 3)) { { uint t = b; b = c; c = t; } break; }
        break;
      }
      case 6: {
        [branch] if ((i0 & 3) != ((uniforms[1].z & uniforms[2].z) & 3)) { array[uniforms[a & 3].w & 3] = uint(int((b % (2226485538u | 2))) >> ((a >> (d & 31)) & 31)); break; }
        break;
      }
      default: {
        c = (d >> (uniforms[c & 3].w & 31));
        b ^= ((uint(abs(int(c)))) % ((uint(abs(int(v)))) | 2));
        break;
      }
      }
      [branch] if ((int(c) >= int(v) ? id : v) >= (v | c)) { break; }
    }
    { precise uint t = (reversebits((firstbitlow(c)))); b += t; }
    [branch] if (int((id + 3538238785u)) < int(min(c, b))) { { uint t = a; a = b; b = t; } continue; }
    { precise uint t = ((((d >= c ? c : a) ^ id) & 1) == 0 ? (d + a) : (a | 2147483647u)); d = t; }
  } }
  [branch] if (int((int(u) >= int(v) ? c : a)) >= int((countbits(uniforms[1].z)))) {
    b += (int(uniforms[3].z) >= int(array[b & 3]) ? uint(int(v) >> (id & 31)) : (int(a) < int(u) ? b : id));
  } else {
    { precise uint t = u; c += t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
