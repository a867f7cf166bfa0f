cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (v < min(uniforms[2].z, 363138228u)) {
    c = ((d - 32u) ^ max(b, 3286198441u));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch ((d >> (1615508947u & 31)) & 7) {
    case 7:
    case 0: {
      [branch] if ((id & 7) < 5) {
        b = (uint(min(int(id), int(1498943280u))) - (c << (3878696259u & 31)));
        c = ((b * b) >> (b & 31));
        [branch] if ((id & 7) < 2) { u += v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = ((uniforms[2].z - u) < a ? max(a, d) : (a + b)); b ^= t; }
        d = ((a << (2851279902u & 31)) / (539812412u | 1));
        a = (firstbithigh((i0 / (v | 1))));
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { precise uint t = min((i0 % (i0 | 2)), (c - v)); b = t; }
      } }
      break;
    }
    case 4: {
      [branch] if (v < (a * c)) { break; }
      break;
    }
    default: {
      [branch] if ((b & 3) != ((uniforms[0].z / (b | 1)) & 3)) { array[min(a, a) & 3] = d; break; }
      break;
    }
    case 1: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        d += ((id - 25633932u) >= d ? (a / (405780515u | 1)) : (firstbitlow(i1)));
        [branch] if (i0 < uint(min(int(b), int(3927726423u)))) { break; }
      } }
      break;
    }
    }
  } }
  c = uint(max(int((u % (3033338903u | 2))), int(2561358245u)));
  d = ((int(a) >= int(d) ? d : u) / (3232556036u | 1));
  [branch] if (int(uint(int(v) >> (uniforms[3].z & 31))) < int(uniforms[0].z)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { precise uint t = ((c - d) & 3u); b = t; }
      u = u;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = uint(min(int((c ^ 2147483647u)), int(max(d, 5u)))); d ^= t; }
        { precise uint t = ((int(b) >= int(b) ? d : b) & 2315853939u); b += t; }
      } }
    } }
    a ^= uint(max(int(min(v, c)), int(max(b, 32u))));
    [branch] if (int(uniforms[0].z) >= int(u)) {
      b += ((d % (a | 2)) + uint(min(int(u), int(u))));
      b = (((array[b & 3] ^ c) & 1) == 0 ? (a + 4087201447u) : (d / (2870680184u | 1)));
      [branch] if (int(u) >= int((u * 125888642u))) { array[uint(max(int(d), int(v))) & 3] = ((c % (641u | 2)) + 2802535585u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = (c >> (id & 31)); a += t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((u % (u | 2)) < uint(min(int(u), int(u)))) { { uint t = a; a = c; c = t; } break; }
        a = max(array[i0 & 3], b);
      } }
      [forcecase] switch (max(u, u) & 7) {
      case 5: {
        v += (reversebits((uniforms[3].z >= uniforms[3].z ? uniforms[3].z : uniforms[0].z)));
        break;
      }
      case 3: {
        b = ((((a ^ b) & 1) == 0 ? uniforms[0].z : a) & 3u);
        { uint t = a; a = d; d = t; }
        break;
      }
      default: {
        b ^= ((c / (c | 1)) >> (4294967295u & 31));
        array[b & 3] = a;
        break;
      }
      }
      u += uint(min(int((v - uniforms[1].z)), int(uniforms[0].z)));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a = max((a >> (b & 31)), 2u);
        [branch] if (int((c | 1585503119u)) < int((a & c))) { continue; }
        c = ((b / (1807616985u | 1)) << (1744050745u & 31));
        [branch] if ((((u / (u | 1)) ^ uniforms[3].z) & 1) == 0) { { precise uint t = ((id | id) < (c | 568356697u) ? (~a) : a); d += t; } break; }
      } }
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
