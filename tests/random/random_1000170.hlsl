cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((d | a) >= (a & a)) {
    [branch] if (d < d) {
      array[uint(max(int(id), int(4177058882u))) & 3] = ((b + 2147483648u) - (c | d));
    }
  }
  u += (v - 65535u);
  d = (countbits((a & 31u)));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b ^= (a % ((a / (d | 1)) | 2));
    [branch] if ((d & 3) != ((c & a) & 3)) { a += (((id & 7) < 2 ? b : c) - uint(max(int(c), int(c)))); continue; }
    [branch] if (((uint(min(int(c), int(5u))) ^ (d >> (c & 31))) & 1) == 0) { u = (uint(abs(int((i0 * 2638529978u))))); break; }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [forcecase] switch ((-uniforms[0].z) & 7) {
      case 5: {
        c = (countbits((c * 969280691u)));
        b ^= d;
        break;
      }
      default: {
        array[(c % (32u | 2)) & 3] = ((((b & 3172590682u) ^ a) & 1) == 0 ? (a | 1359588594u) : ((id & 7) < 2 ? a : d));
        break;
      }
      case 3: {
        v = (uniforms[1].z % ((uniforms[0].z << (1285832308u & 31)) | 2));
        break;
      }
      case 6: {
        array[a & 3] = array[i0 & 3];
        break;
      }
      case 0: {
        { uint t = b; b = a; a = t; }
        v ^= (u / (i1 | 1));
        break;
      }
      }
      [branch] if (max(c, 969562902u) >= (i1 ^ id)) {
        [branch] if (int((c & a)) >= int(id)) { break; }
        c ^= uint(int(d) >> (uint(int(c) >> (a & 31)) & 31));
        u += (int((uniforms[0].z << (u & 31))) >= int((uniforms[0].z | 2147483647u)) ? (i0 | 322552934u) : (i1 - u));
        [branch] if ((b * c) >= (((b ^ v) & 1) == 0 ? a : d)) { continue; }
      } else {
        array[(countbits(d)) & 3] = (uint(int(d) >> (2147483648u & 31)) | 3u);
        c = (uint(int(id) >> (d & 31)) << (d & 31));
        u = uint(int((v ^ 5u)) >> ((u - 1411479960u) & 31));
        u += uint(max(int(uniforms[u & 3].w), int((reversebits(v)))));
      }
      b += uint(max(int(a), int(max(b, c))));
    } }
  } }
  d += (firstbithigh((c - 747857877u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
