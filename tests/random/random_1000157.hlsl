cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((reversebits(u)) ^ (id % (5u | 2))) & 1) == 0) {
    [branch] if ((id & 7) < 3) {
      [branch] if (min(u, id) >= max(a, 4153301893u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[(a >> (id & 31)) & 3] = ((d - a) >> (1034503795u & 31));
      u ^= ((v << (1568074033u & 31)) % (2526693965u | 2));
      d ^= (d * 3443387025u);
    }
    [branch] if ((d | 3331755380u) >= uint(int(id) >> (c & 31))) {
      [forcecase] switch (uniforms[3].z & 7) {
      case 1:
      default: {
        v = (int((uniforms[2].z - 2u)) < int((uniforms[1].z + 1630052708u)) ? (uniforms[3].z - 31u) : u);
        c += (uint(abs(int((id ^ 1u)))));
        break;
      }
      case 0:
      case 5: {
        a += a;
        break;
      }
      }
    } else {
      [branch] if ((uniforms[0].z & 3) != ((v * u) & 3)) {
        array[uniforms[1].z & 3] = b;
        a ^= (b + (id >> (2317146128u & 31)));
        { precise uint t = ((a >> (c & 31)) < b ? a : max(a, 2147483648u)); c += t; }
      } else {
        a += ((v / (16u | 1)) >> (32u & 31));
      }
      [branch] if (int(uniforms[0].z) >= int(uniforms[2].z)) {
        array[(uint(abs(int(id)))) & 3] = uniforms[b & 3].w;
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c ^= ((d ^ id) / (2360266353u | 1));
        [branch] if (int(min(a, b)) >= int(i0)) { continue; }
        d += (firstbitlow((i0 << (d & 31))));
        a += array[(firstbithigh(a)) & 3];
      } }
      [branch] if (min(d, b) < (firstbithigh(b))) {
        array[(c >= id ? d : c) & 3] = (v ^ (d >> (b & 31)));
        { uint t = b; b = c; c = t; }
        c ^= (reversebits((~id)));
      } else {
        d ^= a;
      }
    }
    v = (v & 2u);
  }
  d = max((c % (d | 2)), b);
  b ^= ((d / (2976903997u | 1)) / (3463478688u | 1));
  { precise uint t = (uint(int(a) >> (uniforms[2].z & 31)) % (array[a & 3] | 2)); b ^= t; }
  [branch] if (((c - id) & 3) != ((c >> (5u & 31)) & 3)) {
    array[(c % (a | 2)) & 3] = (min(b, 2482391396u) % (474104731u | 2));
    [branch] if (int(min(c, a)) >= int(uint(max(int(b), int(4076357810u))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { precise uint t = ((c * a) * (d + c)); a ^= t; }
    c += a;
  }
  c = ((c + 1034436062u) & array[uniforms[3].z & 3]);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
