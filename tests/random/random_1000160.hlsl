cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = d;
  [branch] if (((b ^ (a / (id | 1))) & 1) == 0) {
    v += max((u ^ 2147483648u), min(uniforms[0].z, 1315712031u));
  } else {
    u ^= ((uniforms[3].z << (uniforms[2].z & 31)) & 31u);
  }
  [forcecase] switch (c & 7) {
  case 4:
  case 1: {
    u ^= ((v & 3) != (uniforms[3].z & 3) ? (firstbithigh(u)) : min(u, uniforms[1].z));
    break;
  }
  case 2: {
    [forcecase] switch (uniforms[2].z & 7) {
    case 3:
    default: {
      [branch] if (int((countbits(v))) < int((uniforms[3].z << (v & 31)))) {
        [branch] if ((uniforms[3].z + v) < uniforms[uniforms[0].z & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        v += u;
      }
      d = uint(max(int((id ^ 3u)), int((v >> (b & 31)))));
      break;
    }
    case 4: {
      [branch] if (int((firstbitlow(d))) >= int((uniforms[1].z % (c | 2)))) {
        a ^= ((b / (b | 1)) & (a - 7u));
        u = ((firstbitlow(u)) % (((uniforms[3].z & 3) != (u & 3) ? u : uniforms[2].z) | 2));
      } else {
        { uint t = c; c = a; a = t; }
        b = (uint(min(int(a), int(700364352u))) / (72199709u | 1));
      }
      break;
    }
    case 1: {
      array[uint(int(a) >> (4023919634u & 31)) & 3] = (array[v & 3] | b);
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v += ((-uniforms[3].z) << ((firstbithigh(uniforms[0].z)) & 31));
        d += uniforms[0].z;
        d ^= a;
      } }
      break;
    }
    case 5:
    case 7: {
      a += id;
      break;
    }
    }
    [branch] if (((id ^ c) & 1) == 0) { v += (-uniforms[uniforms[0].z & 3].w); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 5: {
    [branch] if (((id ^ (b * a)) & 1) == 0) {
      a ^= (uint(min(int(uniforms[1].z), int(16u))) ^ 7u);
      a += uint(int((firstbitlow(uniforms[0].z))) >> (64u & 31));
      [branch] if (int(u) < int(u)) { v ^= (max(v, 959530375u) % (4240795390u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[min(d, c) & 3] = uint(min(int(id), int((a | i0))));
        array[uint(int(c) >> (490089958u & 31)) & 3] = id;
      } }
    } else {
      [forcecase] switch ((uint(abs(int(uniforms[1].z)))) & 7) {
      case 6: {
        c ^= v;
        break;
      }
      default: {
        u = v;
        d += uint(int((c / (v | 1))) >> ((u / (a | 1)) & 31));
        break;
      }
      case 0: {
        { uint t = c; c = a; a = t; }
        break;
      }
      case 3: {
        v += (((v & 240055553u) & 3) != (min(v, u) & 3) ? u : min(v, v));
        [branch] if (a >= max(a, c)) { c ^= max((b ^ 220864116u), 2027113198u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      u ^= (max(v, v) & 2736895389u);
      d = ((v | d) | 3u);
    }
    break;
  }
  case 6: {
    u += ((uniforms[1].z << (261501964u & 31)) ^ 1773340010u);
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    u = (uint(min(int(u), int(4294967295u))) >> (65535u & 31));
  } }
  [branch] if (int(uniforms[1].z) < int((v < uniforms[2].z ? uniforms[0].z : v))) {
    [forcecase] switch (a & 7) {
    case 7: {
      [branch] if ((a >> (579774049u & 31)) < c) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 4: {
      [forcecase] switch (uniforms[uniforms[1].z & 3].w & 7) {
      default: {
        a ^= (uint(min(int(b), int(d))) + 3u);
        b += uniforms[array[id & 3] & 3].w;
        break;
      }
      case 0: {
        [branch] if (int(b) < int(c)) { u = ((u << (v & 31)) >= (~v) ? (v + v) : u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += ((c + 1u) >> (646833873u & 31));
        break;
      }
      case 5: {
        d = ((((id ^ a) & 1) == 0 ? c : d) & 255u);
        { uint t = b; b = c; c = t; }
        break;
      }
      }
      array[a & 3] = ((uniforms[1].z / (2940365046u | 1)) % (67198444u | 2));
      break;
    }
    case 5:
    default: {
      d += (min(a, 16u) >> ((uint(abs(int(d)))) & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (b < v) { continue; }
        d ^= (firstbitlow((reversebits(b))));
        d = (d * 16u);
        [branch] if (uniforms[2].z >= uniforms[0].z) { break; }
      } }
      break;
    }
    }
    u += uniforms[(~u) & 3].w;
    u = min((uniforms[3].z % (u | 2)), max(u, 2741060124u));
    u = ((uniforms[2].z % (4294967280u | 2)) << (uniforms[u & 3].w & 31));
  } else {
    b += uint(int((firstbitlow(id))) >> ((firstbitlow(b)) & 31));
    { uint t = a; a = d; d = t; }
  }
  v = ((uniforms[3].z < uniforms[0].z ? v : uniforms[3].z) & (v >= u ? uniforms[1].z : u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
