cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uniforms[1].z) < int((uniforms[0].z / (v | 1)))) {
    [forcecase] switch ((d + d) & 7) {
    case 0:
    case 2: {
      [branch] if (((uint(max(int(uniforms[2].z), int(uniforms[1].z))) ^ min(v, 606779287u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((a % (c | 2)) >= (firstbithigh(d))) {
        { uint old; InterlockedOr(slots[id], (d >= c ? c : b), old); a ^= old; }
      }
      break;
    }
    case 5: {
      a = (firstbitlow((c % (3737004905u | 2))));
      [branch] if ((id & 7) < 2) {
        d += a;
        b = id;
        u = uniforms[3].z;
      } else {
        array[(firstbitlow(id)) & 3] = ((u | 16u) < c ? (int(a) >= int(b) ? u : c) : id);
        u = u;
      }
      break;
    }
    case 3:
    case 4: {
      [branch] if ((v - 89225065u) < uniforms[uniforms[0].z & 3].w) {
        { uint t = b; b = d; d = t; }
        b ^= (-(a ^ 3361964487u));
        array[array[uniforms[1].z & 3] & 3] = (~c);
      } else {
        a += min(max(id, c), 1237252551u);
      }
      break;
    }
    }
    [branch] if ((uint(max(int(d), int(1896353594u))) & 3) != ((a << (2314765266u & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((v & 1395093590u) < ((v & 3) != (uniforms[0].z & 3) ? uniforms[1].z : uniforms[1].z)) {
      b = (uint(max(int(a), int(id))) * uniforms[v & 3].w);
      array[(countbits(d)) & 3] = ((id & 7) < 5 ? b : (d & u));
      [branch] if ((reversebits(id)) < array[d & 3]) {
        v += (uniforms[1].z >> ((v - 65535u) & 31));
        b = ((b < b ? b : d) >= uint(max(int(b), int(id))) ? min(d, d) : b);
        v ^= uniforms[0].z;
        array[uint(max(int(c), int(uniforms[3].z))) & 3] = array[uint(int(id) >> (2739308897u & 31)) & 3];
      }
      [forcecase] switch ((u - 0u) & 7) {
      case 7:
      case 5:
      case 1:
      default: {
        b = uint(int((d % (id | 2))) >> (2025969131u & 31));
        break;
      }
      }
    } else {
      d = uniforms[3].z;
      [branch] if ((uniforms[2].z * 255u) >= (int(u) < int(uniforms[1].z) ? u : u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch ((reversebits(id)) & 7) {
      case 2:
      case 7: {
        v ^= v;
        break;
      }
      case 0:
      default: {
        v = (v % (3650362183u | 2));
        array[max(uniforms[2].z, b) & 3] = ((c | a) | d);
        break;
      }
      }
    }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    b += uint(min(int(a), int(4113401118u)));
    [branch] if (int((c % (a | 2))) >= int((uint(abs(int(d)))))) { { uint t = d; d = a; a = t; } break; }
  } }
  [branch] if (int((a < d ? b : a)) >= int(uint(min(int(u), int(16777215u))))) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((id | d) < (uint(abs(int(d))))) { v += uint(min(int(uniforms[v & 3].w), int((-uniforms[3].z)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += uint(max(int(c), int((i0 - a))));
        [branch] if (b >= max(d, 2063899219u)) { v += (max(i1, 1212837459u) | u); continue; }
      } }
      [branch] if ((v >> (282656365u & 31)) < (uniforms[3].z << (i0 & 31))) {
        b += array[b & 3];
        v += uint(int((-v)) >> ((i0 * 1854896482u) & 31));
        v ^= ((i0 >> (3170062120u & 31)) >> ((v - 3351111822u) & 31));
      } else {
        { uint t = c; c = a; a = t; }
        [branch] if (int((((id ^ d) & 1) == 0 ? c : b)) < int((firstbithigh(d)))) { break; }
      }
      [branch] if ((d & 3) != ((a | 2147483647u) & 3)) { break; }
      [branch] if (int(max(a, 3865845071u)) >= int((uniforms[1].z << (3853248768u & 31)))) { break; }
    } }
  }
  u ^= ((-u) + 4294967280u);
  [branch] if ((uniforms[u & 3].w & 3) != (uniforms[0].z & 3)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v += (max(i0, v) + v);
        c ^= uint(int((d << (4294967295u & 31))) >> (4051036649u & 31));
        [branch] if ((id & 3) != ((((a ^ id) & 1) == 0 ? id : id) & 3)) { d = (int(a) >= int((c / (c | 1))) ? id : uint(min(int(a), int(b)))); break; }
        c += ((id & 7) < 4 ? (a % (1802674044u | 2)) : (firstbitlow(d)));
      } }
      c += ((int(d) < int(id) ? d : i0) >> (554003942u & 31));
      u ^= ((i0 ^ 4294967295u) - 962558112u);
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v += (i0 & uint(max(int(i0), int(i0))));
        array[(c & 2558812909u) & 3] = ((id & c) * array[a & 3]);
        c += (((a - 1012791256u) & 3) != (uint(max(int(c), int(2147483647u))) & 3) ? id : d);
      } }
    } }
    d += ((c ^ id) / (id | 1));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
