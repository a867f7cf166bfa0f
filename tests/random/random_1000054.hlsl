cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((uniforms[1].z ^ (uint(abs(int(id))))) & 1) == 0) {
    u += ((countbits(uniforms[3].z)) & 32u);
    d ^= (array[id & 3] < (b ^ b) ? typed[id & 63] : (c << (362034942u & 31)));
    d = (~uint(int(id) >> (a & 31)));
    a += b;
  }
  c += c;
  b = (((d & 3) != (b & 3) ? uniforms[1].z : b) - 3315412070u);
  [forcecase] switch ((u * 31u) & 7) {
  case 0: {
    a += id;
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (int(b) < int(a)) { v += uint(int((i0 * 4294967280u)) >> ((i0 << (u & 31)) & 31)); continue; }
      [branch] if (int(id) >= int((a | 991532326u))) {
        c = uint(min(int(max(d, 65535u)), int((firstbithigh(a)))));
        v = (reversebits((v >> (u & 31))));
        b += ((a % (id | 2)) / (31u | 1));
      } else {
        [branch] if ((id & 7) < 1) { c += source[uint(int(a) >> (a & 31)) % 42].y; continue; }
        u = (int((uniforms[2].z ^ i0)) < int((v - i0)) ? (uniforms[1].z ^ 950176323u) : uint(min(int(i0), int(1881519733u))));
      }
    } }
    break;
  }
  default: {
    { uint old; InterlockedAnd(slots[id], uint(int(c) >> (v & 31)), old); b ^= old; }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((id & 7) < 3) { b ^= ((id | 3121995804u) & uint(min(int(c), int(a)))); break; }
    c = d;
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
