cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = uint(max(int((c >> (1188607993u & 31))), int(3092558685u)));
  [forcecase] switch (min(c, 16777215u) & 7) {
  default: {
    { uint old; InterlockedExchange(slots[id], (d + b), old); c ^= old; }
    break;
  }
  case 0: {
    a += (((c << (a & 31)) & 3) != (array[d & 3] & 3) ? (d % (b | 2)) : uint(min(int(b), int(a))));
    break;
  }
  case 6: {
    [branch] if ((uint(max(int(b), int(a))) & 3) != ((a ^ b) & 3)) {
      u = uint(min(int(uniforms[3].z), int(7u)));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint old; InterlockedMin(slots[id], (b & c), old); c ^= old; }
        array[(firstbitlow(a)) & 3] = ((b < c ? u : uniforms[1].z) ^ (id ^ c));
        { uint old; InterlockedOr(slots[id], (b << (2004018753u & 31)), old); c ^= old; }
        c = ((c | b) + 1485118340u);
      } }
    } else {
      a = ((b & 16u) / (array[b & 3] | 1));
    }
    break;
  }
  case 5: {
    [branch] if ((id & 7) < 4) {
      b ^= ((id * 16777215u) % (3115149618u | 2));
      c ^= ((a >> (2147483648u & 31)) & (c + b));
      b = id;
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((uniforms[1].z * 7u) >= (v / (i0 | 1))) { u += (reversebits(min(i0, v))); break; }
        array[(firstbithigh(d)) & 3] = array[(a * c) & 3];
        d = (b & (((b ^ b) & 1) == 0 ? b : uniforms[0].z));
      } }
    } else {
      { uint t = a; a = d; d = t; }
      a += (id * (a >> (0u & 31)));
      [forcecase] switch ((d + a) & 7) {
      case 5: {
        d += d;
        d += ((~d) * 3557703937u);
        break;
      }
      case 1:
      case 0: {
        array[(id >> (1536680543u & 31)) & 3] = uint(max(int(array[u & 3]), int(199260240u)));
        break;
      }
      }
    }
    array[c & 3] = (d / (345112877u | 1));
    break;
  }
  }
  array[(a + v) & 3] = ((c << (2119973480u & 31)) | 938601116u);
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    v ^= (uniforms[u & 3].w % (7u | 2));
  } }
  a += (array[c & 3] % (1564439543u | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
