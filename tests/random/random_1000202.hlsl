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
    [branch] if (int((id - i0)) < int(d)) {
      [forcecase] switch ((d | d) & 7) {
      case 7: {
        d = uniforms[id & 3].w;
        break;
      }
      case 0: {
        b ^= min((~a), (uint(abs(int(id)))));
        c ^= ((a << (1u & 31)) >> (3473118624u & 31));
        break;
      }
      case 5: {
        c += (array[c & 3] >> (1508102400u & 31));
        break;
      }
      case 6: {
        v ^= i0;
        break;
      }
      }
      v ^= (countbits(uniforms[v & 3].w));
    }
  } }
  u ^= source[(uniforms[3].z & 3590191672u) % 42].z;
  [forcecase] switch (uniforms[u & 3].w & 7) {
  case 0: {
    b ^= (uint(max(int(b), int(b))) & array[b & 3]);
    [branch] if ((d / (v | 1)) < (uint(abs(int(d))))) {
      a ^= ((a + b) < (uniforms[1].z >> (id & 31)) ? (b & v) : (c - a));
      u = uint(int(raw.Load((v & 63) * 4)) >> ((-u) & 31));
    }
    break;
  }
  case 1:
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((id & 7) < 2) { c ^= ((c / (c | 1)) ^ (id ^ 229238019u)); break; }
      [forcecase] switch ((((id ^ id) & 1) == 0 ? a : u) & 7) {
      case 5: {
        u = ((v - 65535u) * uniforms[3].z);
        v += uniforms[(u >> (uniforms[3].z & 31)) & 3].w;
        break;
      }
      case 1: {
        u ^= ((uniforms[0].z ^ 79851879u) / (746638727u | 1));
        c += (((a / (2408237522u | 1)) & 3) != (source[b % 42].x & 3) ? raw.Load((id & 63) * 4) : b);
        break;
      }
      case 6: {
        v = u;
        break;
      }
      case 0: {
        c += ((b ^ 7u) * 64u);
        array[(c / (1594093343u | 1)) & 3] = uniforms[b & 3].w;
        break;
      }
      case 7:
      default: {
        u += source[i0 % 42].w;
        break;
      }
      }
    } }
    break;
  }
  default:
  case 3: {
    array[(a + id) & 3] = (b >= c ? (b ^ 7u) : (b - b));
    a = raw.Load((uint(max(int(a), int(3351918767u))) & 63) * 4);
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (typed[id & 63] >= min(d, 4113523599u)) { break; }
    [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v = uniforms[3].z;
  } }
  [branch] if (int((v | u)) >= int(min(u, 65535u))) {
    u = max((u / (uniforms[1].z | 1)), 3u);
    v = (max(uniforms[1].z, u) * 5u);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
