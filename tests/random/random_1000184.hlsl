cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch ((v ^ i0) & 7) {
    case 5: {
      { precise uint t = max((uniforms[3].z & id), uint(min(int(c), int(2147483647u)))); a += t; }
      [branch] if ((id | id) >= a) {
        d = (reversebits((c * 1581782937u)));
        { uint old; InterlockedExchange(slots[id], min(a, c), old); c ^= old; }
        array[min(b, 4294967295u) & 3] = ((c << (c & 31)) ^ uint(int(a) >> (0u & 31)));
        v = uniforms[(i0 * 1541173788u) & 3].w;
      }
      break;
    }
    case 7:
    case 6: {
      [branch] if (min(i0, v) < uniforms[v & 3].w) { break; }
      break;
    }
    default: {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if ((((uniforms[2].z * 64u) ^ c) & 1) == 0) { break; }
        [branch] if ((i0 & 3) != ((c < b ? u : id) & 3)) { { precise uint t = uint(max(int(uniforms[v & 3].w), int((d * 7u)))); a ^= t; } continue; }
      } }
      { precise uint t = uint(max(int((uint(abs(int(id))))), int(v))); d += t; }
      break;
    }
    }
    [branch] if ((uniforms[1].z & 3) != ((d % (16u | 2)) & 3)) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c += b;
        d = array[typed[id & 63] & 3];
        { precise uint t = d; d ^= t; }
      } }
    } else {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        a ^= uint(min(int(uint(max(int(d), int(v)))), int(id)));
      } }
      a = b;
    }
    [branch] if ((b | 2u) >= raw.Load((c & 63) * 4)) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    b = uint(int(a) >> (3837807840u & 31));
    [forcecase] switch (raw.Load((d & 63) * 4) & 7) {
    case 3: {
      { precise uint t = (firstbitlow((c ^ c))); b += t; }
      [branch] if (uint(max(int(u), int(1915639661u))) < (firstbitlow(u))) { b ^= uint(max(int(id), int((a << (c & 31))))); break; }
      break;
    }
    case 1:
    case 2: {
      { uint old; InterlockedMin(slots[id], (-c), old); d ^= old; }
      break;
    }
    }
    [branch] if (((id & 7) < 5 ? a : d) < (v ^ uniforms[1].z)) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { uint t = a; a = d; d = t; }
      } }
      [branch] if ((u * a) < (u % (id | 2))) {
        { precise uint t = ((id + 64u) + uint(min(int(d), int(c)))); c ^= t; }
      } else {
        d ^= c;
        { uint t = a; a = d; d = t; }
      }
      [branch] if ((id & 7) < 2) {
        { precise uint t = (reversebits((int(id) < int(uniforms[0].z) ? d : c))); b += t; }
      } else {
        { precise uint t = (~(int(id) < int(d) ? uniforms[2].z : b)); b += t; }
        d = (d & uniforms[2].z);
        c ^= (max(c, uniforms[3].z) * 2774865334u);
      }
    }
    { precise uint t = d; d = t; }
  } }
  [branch] if ((id & 7) < 3) {
    [branch] if ((a / (65535u | 1)) < array[b & 3]) { u = ((v << (uniforms[1].z & 31)) & 641u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [branch] if (int(uint(min(int(a), int(d)))) >= int((int(b) < int(b) ? d : d))) {
    [branch] if ((a ^ 2147483648u) >= max(c, 255u)) {
      { uint t = b; b = a; a = t; }
      [branch] if (((d ^ (countbits(id))) & 1) == 0) {
        { uint t = a; a = b; b = t; }
        { precise uint t = min(b, (b << (b & 31))); b += t; }
        a ^= (~(id ^ d));
      } else {
        { precise uint t = array[(c / (b | 1)) & 3]; d ^= t; }
      }
    }
    u ^= (firstbitlow((uint(abs(int(u))))));
  } else {
    a += id;
  }
  [forcecase] switch (raw.Load((c & 63) * 4) & 7) {
  case 6: {
    array[(d & c) & 3] = ((-c) & (id ^ 455669566u));
    break;
  }
  default: {
    { precise uint t = id; b ^= t; }
    break;
  }
  case 0:
  case 3: {
    { uint old; InterlockedMax(slots[id], c, old); d ^= old; }
    break;
  }
  case 7: {
    [branch] if ((id & 7) < 5) {
      [forcecase] switch ((countbits(id)) & 7) {
      case 0: {
        { precise uint t = b; b = t; }
        break;
      }
      case 4:
      case 7: {
        u += uniforms[typed[u & 63] & 3].w;
        break;
      }
      case 6: {
        u ^= ((uniforms[2].z >> (uniforms[2].z & 31)) / ((v & uniforms[2].z) | 1));
        b ^= (firstbitlow((d + a)));
        break;
      }
      default: {
        { precise uint t = ((reversebits(b)) + min(d, c)); a += t; }
        break;
      }
      }
      [branch] if (((max(uniforms[0].z, u) ^ min(uniforms[1].z, v)) & 1) == 0) {
        d ^= ((v / (3590506012u | 1)) % ((firstbitlow(a)) | 2));
        c ^= ((v ^ 1858409500u) + v);
        c ^= ((int(a) < int(id) ? b : d) / (c | 1));
        array[(firstbitlow(uniforms[0].z)) & 3] = (b % (522188549u | 2));
      }
      b ^= (id - (a / (5u | 1)));
      [branch] if (((firstbitlow(id)) & 3) != (uint(max(int(c), int(a))) & 3)) {
        b ^= (~uint(max(int(id), int(2389602291u))));
      } else {
        a ^= ((a + a) < (a << (2147483647u & 31)) ? (c + 329744706u) : min(b, b));
      }
    } else {
      { uint t = c; c = a; a = t; }
      [branch] if (((min(b, a) ^ uint(max(int(b), int(c)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (uint(min(int(uniforms[3].z), int(16u))) & 7) {
      case 3: {
        { precise uint t = d; d = t; }
        break;
      }
      case 2: {
        array[(c << (7u & 31)) & 3] = (a + uint(min(int(d), int(2436808591u))));
        { precise uint t = ((b | d) / (2707333362u | 1)); d = t; }
        break;
      }
      case 4: {
        v = min((u % (v | 2)), (uint(abs(int(v)))));
        break;
      }
      }
    }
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
