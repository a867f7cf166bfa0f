cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((v | 1843350274u) & 3) != ((uniforms[1].z | 2085561027u) & 3)) {
    [branch] if (int((b - 1u)) >= int((a ^ 32u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[(v | 2312329512u) & 3] = d;
    [branch] if (typed[b & 63] >= uint(max(int(b), int(b)))) { a = (b < typed[b & 63] ? (c % (3135016606u | 2)) : (int(u) < int(u) ? d : id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b ^= source[(b % (id | 2)) % 42].x;
  }
  v = (min(u, uniforms[0].z) | 3750803791u);
  array[(b >> (690250181u & 31)) & 3] = max((id ^ u), 16u);
  [forcecase] switch (u & 7) {
  case 4: {
    b ^= ((((c << (0u & 31)) ^ raw.Load((a & 63) * 4)) & 1) == 0 ? uint(int(b) >> (b & 31)) : (~id));
    d ^= (((max(d, b) ^ (c | a)) & 1) == 0 ? uniforms[b & 3].w : (d ^ v));
    break;
  }
  case 5: {
    c += a;
    [branch] if (int(source[c % 42].w) >= int((b ^ id))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  c ^= min((c >> (a & 31)), 3074565145u);
  b += max(min(c, b), max(v, b));
  [forcecase] switch ((d * 4294967280u) & 7) {
  case 6:
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { precise uint t = b; a ^= t; }
        c = a;
      } }
      d ^= max(((a & 3) != (d & 3) ? c : b), v);
      [forcecase] switch (v & 7) {
      case 3: {
        u += ((typed[v & 63] & 3) != ((u / (870205296u | 1)) & 3) ? v : (i0 >> (u & 31)));
        v = typed[i0 & 63];
        break;
      }
      case 4: {
        d += (uint(abs(int((id * 65535u)))));
        [branch] if (int(uint(min(int(d), int(641u)))) >= int((id * u))) { d = (uint(min(int(uniforms[2].z), int(id))) - (b / (a | 1))); break; }
        break;
      }
      case 7: {
        { precise uint t = max(uniforms[c & 3].w, (firstbitlow(d))); b = t; }
        break;
      }
      case 2: {
        a ^= ((id / (4047861724u | 1)) | (id | c));
        b ^= ((d << (c & 31)) | uint(max(int(id), int(0u))));
        break;
      }
      case 5: {
        [branch] if (int((a ^ a)) >= int(uint(int(d) >> (a & 31)))) { break; }
        break;
      }
      }
      c ^= (int((b & a)) >= int(a) ? source[c % 42].y : uint(int(id) >> (3555010841u & 31)));
    } }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      d += array[b & 3];
      array[b & 3] = (uint(int(a) >> (d & 31)) << (c & 31));
    } }
    break;
  }
  case 0: {
    [forcecase] switch (array[c & 3] & 7) {
    case 3: {
      { precise uint t = uint(int(uniforms[uniforms[0].z & 3].w) >> (uint(min(float(c), float(d))) & 31)); c = t; }
      [branch] if (int((b & 32u)) >= int(id)) {
        a ^= ((~id) >= (v | 1937532084u) ? (id * id) : (((a ^ id) & 1) == 0 ? d : c));
        array[array[c & 3] & 3] = (c + (a << (641u & 31)));
      } else {
        { precise uint t = (uint(abs(int((d ^ d))))); d += t; }
        [branch] if (((((u & 3) != (uniforms[0].z & 3) ? v : u) ^ (v | 399221872u)) & 1) == 0) { { uint t = b; b = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    case 5: {
      [branch] if (((array[a & 3] ^ (int(id) >= int(uniforms[1].z) ? id : v)) & 1) == 0) { { precise uint t = (uint(int(a) >> (d & 31)) | d); c ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (raw.Load((d & 63) * 4) & 7) {
      case 2: {
        { precise uint t = b; b ^= t; }
        break;
      }
      default: {
        { precise uint t = (countbits(asuint(clamp(float(a), -1e30, 1e30)))); d ^= t; }
        a += uint(max(int((id % (uniforms[3].z | 2))), int(4283698547u)));
        break;
      }
      case 4: {
        [branch] if (int(b) < int(array[b & 3])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[max(uniforms[3].z, a) & 3] = id;
        break;
      }
      case 6: {
        c += ((countbits(a)) << (641u & 31));
        break;
      }
      }
      break;
    }
    default: {
      array[(((b ^ d) & 1) == 0 ? id : d) & 3] = ((a ^ a) % ((a % (d | 2)) | 2));
      break;
    }
    case 0: {
      c += array[min(id, b) & 3];
      c = d;
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((u & 3) != ((-i0) & 3)) { u = (uniforms[v & 3].w / (32u | 1)); continue; }
        b = (id - uint(min(int(c), int(a))));
      } }
    } }
    break;
  }
  case 5:
  case 4: {
    [branch] if (uniforms[2].z >= uint(int(uniforms[2].z) >> (3387240645u & 31))) {
      array[(int(d) < int(c) ? uniforms[2].z : v) & 3] = source[c % 42].y;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[(id + 3172042030u) & 3] = c;
        { precise uint t = array[(float(id) < 2.5e9 ? b : 3552951020u) & 3]; b += t; }
      } }
      [branch] if ((id & 7) < 5) {
        { precise uint t = (firstbitlow(uint(max(int(c), int(31u))))); c += t; }
        b ^= (uint(max(int(c), int(id))) | (c & 2937953681u));
      } else {
        { precise uint t = ((float(int(d)) == float(a) ? b : 65535u) - (u ^ id)); d += t; }
        { precise uint t = uniforms[uint(max(int(v), int(5u))) & 3].w; a ^= t; }
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += uniforms[0].z;
      } }
      d += ((-id) >> ((b / (id | 1)) & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((countbits(b)) >= (a + 32u)) { break; }
      } }
    }
    v = (-(uniforms[1].z + uniforms[1].z));
    break;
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
