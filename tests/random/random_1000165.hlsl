// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(v) >= int(v)) {
    { precise uint t = uniforms[(a ^ c) & 3].w; c ^= t; }
    [forcecase] switch (c & 7) {
    case 1: {
      [branch] if (int(v) >= int(v)) {
        array[(c >> (31u & 31)) & 3] = ((c & 4294967295u) / (uint(max(int(a), int(3694714636u))) | 1));
        { uint t = b; b = c; c = t; }
      }
      break;
    }
    case 7: {
      { precise uint t = (uint(abs(int((u * d))))); a += t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d = (reversebits((a | v)));
        { uint t = c; c = d; d = t; }
      } }
      break;
    }
    case 3: {
      [branch] if (uniforms[2].z < d) {
        { precise uint t = (0.75 != min(max(double(uniforms[2].z), 0.75), double(int(c))) ? u : 2147483648u); a += t; }
      } else {
        c += max(uint(min(int(b), int(d))), 2111071311u);
        a = array[(id + u) & 3];
        { uint t = d; d = b; b = t; }
        { precise uint t = b; b ^= t; }
      }
      b ^= uniforms[1].z;
      break;
    }
    default: {
      b += ((id ^ 2032154327u) | 2u);
      [forcecase] switch ((id < a ? c : d) & 7) {
      case 3:
      default: {
        { precise uint t = (firstbitlow((c >> (id & 31)))); c = t; }
        [branch] if ((id & 7) < 5) { d = (uint(int(u) >> (31u & 31)) + uint(max(int(id), int(5u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        { precise uint t = uint(((double(float(int(a))) - 0.75) * min(-4294967296.5, double(int(c))))); d = t; }
        a += ((c << (3983701501u & 31)) | (c / (uniforms[1].z | 1)));
        break;
      }
      }
      break;
    }
    case 4: {
      b = (v ^ uint(max(int(c), int(d))));
      break;
    }
    }
    c += (a | (d ^ 2147483647u));
    [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [forcecase] switch (uint(min(int(uniforms[2].z), int(a))) & 7) {
  case 6: {
    u += v;
    break;
  }
  default:
  case 0: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { precise uint t = (double(float(int(c))) > 0.75 ? a : 1315003544u); a = t; }
      [branch] if (int(max(c, 16u)) < int((a + u))) { break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((((i1 / (v | 1)) ^ uint(int(i1) >> (2131394761u & 31))) & 1) == 0) { array[(((a ^ b) & 1) == 0 ? c : b) & 3] = (((firstbithigh(b)) & 3) != ((c * uniforms[0].z) & 3) ? (d & d) : (id / (b | 1))); break; }
      } }
      { precise uint t = uint(int((double(a) + double(int(a))))); c += t; }
    } }
    break;
  }
  case 1: {
    a ^= uint(max(int(b), int(c)));
    a += u;
    break;
  }
  }
  [forcecase] switch ((uniforms[1].z + 7u) & 7) {
  case 4:
  case 2:
  case 7: {
    v ^= ((uniforms[2].z | u) / (uint(int(uniforms[0].z) >> (997638442u & 31)) | 1));
    a = ((id - b) << (4096183255u & 31));
    break;
  }
  default: {
    c = (uint(abs(int((a & d)))));
    break;
  }
  case 3: {
    { precise uint t = uint(float(double(id))); b += t; }
    { uint old; InterlockedCompareExchange(slots[id], (~a), d, old); d ^= old; }
    break;
  }
  }
  [branch] if (uniforms[3].z < b) {
    a += b;
    array[(d << (3u & 31)) & 3] = uniforms[(b * b) & 3].w;
  } else {
    [forcecase] switch ((-v) & 7) {
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b ^= a;
        { uint t = a; a = b; b = t; }
        a += (uint(int(uniforms[0].z) >> (a & 31)) + b);
        b ^= uint(min(int((c ^ b)), int((-uniforms[1].z))));
      } }
      array[(a & 789745122u) & 3] = (int((~c)) < int((firstbithigh(d))) ? max(v, 4294967280u) : b);
      break;
    }
    case 0: {
      [branch] if (array[c & 3] >= a) {
        array[(uniforms[0].z - id) & 3] = d;
        b = uint(min(int(id), int(4103820473u)));
      } else {
        [branch] if (int(uniforms[1].z) < int((v / (v | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= uint(max(int((uint(abs(int(a))))), int((b / (3539065948u | 1)))));
        v += uint(int(min(uniforms[1].z, v)) >> (3448838207u & 31));
        a += (countbits(array[u & 3]));
      }
      break;
    }
    case 2: {
      [branch] if (int(array[a & 3]) < int(uniforms[b & 3].w)) {
        array[uniforms[d & 3].w & 3] = c;
        { precise uint t = ((a | 4294967295u) - 2275211243u); c = t; }
      }
      a += (id | uint(min(int(c), int(id))));
      break;
    }
    }
    a ^= min((uint(abs(int(uniforms[3].z)))), (b << (3085372837u & 31)));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      c = uint(int((a >> (b & 31))) >> (uniforms[a & 3].w & 31));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((c >= a ? b : v) >= uint(int(id) >> (31u & 31))) { break; }
        array[uint(min(int(id), int(2544721260u))) & 3] = uint(int(min(a, d)) >> ((d * a) & 31));
        b = ((countbits(a)) | (c - 1758024376u));
        c = (int((b | b)) < int((id / (b | 1))) ? c : (a ^ 1u));
      } }
      a ^= (d & 0u);
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = ((-4294967296.5 - (double(a) * double(int(c)))) <= -4294967296.5 ? uniforms[0].z : 31u); c ^= t; }
        [branch] if (int(uint(max(int(b), int(7u)))) < int((uniforms[1].z & 394102082u))) { continue; }
        [branch] if (uniforms[id & 3].w < (reversebits(c))) { { uint t = d; d = a; a = t; } break; }
        v += i1;
      } }
    } }
    [branch] if (int((-id)) < int(array[b & 3])) {
      [branch] if (uint(min(int(u), int(2261863261u))) >= (uniforms[0].z / (v | 1))) {
        c += uniforms[uniforms[c & 3].w & 3].w;
        c ^= min((d * c), (c >> (559814938u & 31)));
        { uint old; InterlockedOr(slots[id], min(id, 58810116u), old); b ^= old; }
      } else {
        array[b & 3] = uint(max(int((c + 1833273915u)), int(851391250u)));
        array[uint(min(int(b), int(641u))) & 3] = max((c % (u | 2)), a);
      }
      [forcecase] switch ((a | a) & 7) {
      default: {
        [branch] if (int(((b & 3) != (id & 3) ? d : u)) >= int((a * 4294967280u))) { { precise uint t = uint(((double(b) - -4294967296.5) * 0.75)); d += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= d;
        break;
      }
      case 3: {
        u = ((reversebits(u)) << (493132642u & 31));
        b += uniforms[(int(id) < int(a) ? id : a) & 3].w;
        break;
      }
      case 5: {
        b = c;
        break;
      }
      }
      a ^= (id & (reversebits(c)));
      a ^= (c | (d & 3u));
    }
  }
  { precise uint t = uint(int((max(double(u), -4294967296.5) - double(d)))); d ^= t; }
  a = a;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
