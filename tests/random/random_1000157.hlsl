cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((d - 0u)) >= int((a - id))) {
    { uint t = c; c = d; d = t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (min(v, i1) >= (uint(abs(int(uniforms[3].z))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } }
  }
  [forcecase] switch ((id - d) & 7) {
  case 0:
  case 3: {
    [branch] if ((uint(int(uniforms[2].z) >> (uniforms[0].z & 31)) & 3) != ((v % (2015203378u | 2)) & 3)) {
      d ^= uint(min(int(uint(min(int(b), int(b)))), int(2271676686u)));
      [branch] if ((d | 3331755380u) >= uint(int(id) >> (c & 31))) {
        { uint t = a; a = c; c = t; }
      } else {
        array[((id & 7) < 6 ? id : id) & 3] = (a << (65u & 31));
        a += a;
      }
      [branch] if (((d ^ min(a, d)) & 1) == 0) {
        c += (uint(abs(int((id ^ 1u)))));
        [branch] if ((uint(min(int(u), int(d))) & 3) != ((uniforms[0].z - 612289090u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [forcecase] switch ((c & 0u) & 7) {
      case 0: {
        { precise uint t = uniforms[2].z; b ^= t; }
        break;
      }
      default: {
        u ^= ((uniforms[3].z * 1515990337u) / (16u | 1));
        array[(id - 0u) & 3] = id;
        break;
      }
      case 6: {
        a ^= uint(int(d) >> (4217900842u & 31));
        break;
      }
      case 1: {
        c = (array[d & 3] * 0u);
        break;
      }
      case 2: {
        { precise uint t = id; b ^= t; }
        { precise uint t = a; b ^= t; }
        break;
      }
      case 7: {
        { precise uint t = min(array[d & 3], array[id & 3]); c += t; }
        b += ((c * a) ^ 31u);
        break;
      }
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[(id / (1799051776u | 1)) & 3] = i0;
        [branch] if (int((a + id)) < int(c)) { break; }
        [branch] if ((((id & 7) < 6 ? b : a) & 3) != ((c | 1587138404u) & 3)) { continue; }
      } }
    }
    c += c;
    break;
  }
  default: {
    [branch] if ((id & 7) < 2) { v ^= (uint(min(int(v), int(v))) ^ (v + u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    d ^= a;
    break;
  }
  }
  v = (v & 2u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        array[(b - i2) & 3] = ((d / (2976903997u | 1)) / (3463478688u | 1));
        { precise uint t = (uint(int(a) >> (uniforms[2].z & 31)) % (array[a & 3] | 2)); b ^= t; }
      } }
      [branch] if (((c - id) & 3) != ((c >> (5u & 31)) & 3)) {
        [branch] if ((int(v) < int(u) ? uniforms[1].z : u) >= (u & u)) { a += (int((id + 2679181563u)) < int((a << (32u & 31))) ? uint(max(int(a), int(b))) : (c / (32u | 1))); continue; }
        [branch] if ((max(u, 995722861u) & 3) != (a & 3)) { break; }
        [branch] if (int((v / (uniforms[1].z | 1))) >= int((((i0 ^ v) & 1) == 0 ? i0 : i0))) { break; }
        b ^= array[uint(min(int(u), int(i0))) & 3];
      } else {
        [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(i0 >= b ? i0 : v) & 3] = v;
        { precise uint t = array[b & 3]; a ^= t; }
      }
    } }
    b += (min(b, b) / ((d << (c & 31)) | 1));
    a ^= ((id & 7) < 6 ? a : uint(int(id) >> (3573080431u & 31)));
    [forcecase] switch (v & 7) {
    case 7: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = b; a = t; }
      } }
      break;
    }
    default:
    case 2: {
      d += array[(id >> (a & 31)) & 3];
      break;
    }
    case 0: {
      [branch] if (((b ^ (a / (id | 1))) & 1) == 0) {
        c ^= (uint(max(int(c), int(1600038239u))) | 1565222624u);
        [branch] if ((max(b, 1098622799u) & 3) != (max(d, 0u) & 3)) { c = a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = c;
        { precise uint t = uint(min(int(((id & 7) < 3 ? c : c)), int((a % (c | 2))))); a = t; }
      } else {
        [branch] if ((firstbitlow(d)) >= c) { array[b & 3] = (reversebits(id)); break; }
        { uint t = b; b = a; a = t; }
        d ^= uint(max(int(max(d, c)), int(2909529918u)));
      }
      break;
    }
    }
  } }
  { precise uint t = ((asuint(clamp(1e-3, -1e30, 1e30)) & 3) != (max(c, uniforms[1].z) & 3) ? uint(max(int(a), int(id))) : array[c & 3]); b += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
