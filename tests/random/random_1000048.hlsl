cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((d & 3) != (b & 3)) {
    [forcecase] switch ((v & 4294967280u) & 7) {
    case 2: {
      [branch] if (((max(v, u) ^ uint(min(int(u), int(v)))) & 1) == 0) {
        d ^= (a + (uint(abs(int(c)))));
        c += (uniforms[a & 3].w ^ 65535u);
        b = (id - 4294967280u);
        b += c;
      }
      break;
    }
    case 3: {
      [branch] if (((u & 32u) & 3) != (v & 3)) {
        d ^= ((id & 1u) + (c * 1384626054u));
        v ^= (uint(min(int(uniforms[3].z), int(uniforms[0].z))) - (uint(abs(int(v)))));
      } else {
        d ^= uint(min(int((countbits(b))), int((firstbitlow(a)))));
      }
      break;
    }
    }
    [forcecase] switch (uniforms[0].z & 7) {
    case 4:
    case 3: {
      b += array[(id + id) & 3];
      break;
    }
    case 7: {
      [forcecase] switch (((uniforms[2].z & 3) != (u & 3) ? v : v) & 7) {
      case 1:
      case 0: {
        d ^= uniforms[(d ^ 3898376592u) & 3].w;
        d += array[(uniforms[2].z - c) & 3];
        break;
      }
      default: {
        u ^= u;
        { precise uint t = id; b = t; }
        break;
      }
      case 6:
      case 5: {
        array[source[id % 42].x & 3] = (max(a, uniforms[3].z) >> (max(d, c) & 31));
        v ^= uniforms[uint(min(int(v), int(u))) & 3].w;
        break;
      }
      }
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        { precise uint t = uint(float(int(c))); b += t; }
      } }
      break;
    }
    default: {
      a ^= uint(min(int((b >> (c & 31))), int((b | b))));
      [branch] if ((((a / (a | 1)) ^ a) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if ((uint(max(int(id), int(3592582271u))) & 3) != (uint(min(int(d), int(v))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    a ^= ((d & b) << (b & 31));
  } else {
    b ^= (c ^ (id ^ a));
    [branch] if (((uniforms[1].z % (v | 2)) & 3) != ((v >> (u & 31)) & 3)) {
      [branch] if (int((int(d) < int(b) ? a : b)) >= int((~u))) {
        [branch] if ((id & 7) < 3) { b ^= ((uniforms[2].z - a) * min(id, 0u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = b; a ^= t; }
        { uint t = b; b = c; c = t; }
      } else {
        b ^= (countbits((b & 16777215u)));
        [branch] if ((typed[u & 63] & 3) != ((v >> (1643257384u & 31)) & 3)) { { precise uint t = uint(max(int((d >> (uniforms[1].z & 31))), int(id))); d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(countbits(d)) & 3] = u;
      }
      u = (uint(abs(int((int(u) < int(u) ? v : v)))));
      { uint t = b; b = c; c = t; }
      c ^= uniforms[v & 3].w;
    } else {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        d ^= id;
        c ^= uint(min(int(id), int(array[b & 3])));
        u += (((i0 & i0) & 3) != (uint(min(int(uniforms[3].z), int(1013946802u))) & 3) ? (uniforms[1].z << (v & 31)) : max(uniforms[0].z, uniforms[2].z));
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        array[(c | id) & 3] = ((d << (1074517682u & 31)) << (c & 31));
        { uint t = c; c = a; a = t; }
      } }
      a = (id ^ d);
    }
  }
  u = raw.Load((uniforms[1].z & 63) * 4);
  d = b;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 6) {
      [branch] if (uniforms[v & 3].w >= uniforms[1].z) { { precise uint t = ((a - 2607513267u) - (v + 3269648105u)); a += t; } break; }
    } else {
      b += a;
    }
  } }
  { precise uint t = array[(-id) & 3]; c += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
