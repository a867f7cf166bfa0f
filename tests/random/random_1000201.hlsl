cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (((id & 3) != (c & 3) ? d : c) & 7) {
  case 3:
  case 2:
  case 0: {
    [branch] if (((uint(min(int(u), int(2473573787u))) ^ (u ^ v)) & 1) == 0) { b = (int((id - a)) >= int((id / (255u | 1))) ? (a % (c | 2)) : (c & 31u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(uniforms[uniforms[1].z & 3].w) < int(uniforms[0].z)) {
      { uint t = d; d = c; c = t; }
    } else {
      [branch] if ((uint(int(b) >> (366741999u & 31)) & 3) != ((~d) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  case 4: {
    [branch] if ((uint(max(int(a), int(c))) & 3) != ((b + id) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (i0 < v) { u = (uint(max(int(u), int(uniforms[3].z))) << (3573827077u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [branch] if (((reversebits(uniforms[2].z)) & 3) != (uint(max(int(u), int(32u))) & 3)) {
        { precise uint t = (b >> (2222533790u & 31)); b += t; }
        { uint t = d; d = a; a = t; }
        array[a & 3] = id;
      } else {
        b = (((c & 65u) & 3) != (min(a, d) & 3) ? uniforms[uniforms[3].z & 3].w : min(b, a));
        { uint t = d; d = b; b = t; }
      }
    }
    break;
  }
  default: {
    [branch] if ((uniforms[1].z + uniforms[1].z) >= (int(v) >= int(v) ? u : v)) {
      [branch] if ((((u * 1110441329u) ^ (uniforms[2].z % (u | 2))) & 1) == 0) {
        array[array[c & 3] & 3] = ((((uint(abs(int(b)))) ^ uint(max(int(c), int(693053096u)))) & 1) == 0 ? (reversebits(id)) : typed[c & 63]);
      }
      c ^= v;
      [branch] if (((firstbitlow(id)) & 3) != (b & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { precise uint t = a; a = t; }
    break;
  }
  }
  b += u;
  { precise uint t = (uint(abs(int((b << (65u & 31)))))); b = t; }
  [forcecase] switch ((reversebits(u)) & 7) {
  case 6: {
    c += ((d / (d | 1)) * (c - b));
    break;
  }
  case 3:
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        { precise uint t = (uint(abs(int(v)))); c += t; }
      } }
      [branch] if ((b & 3) != (uint(int(c) >> (64u & 31)) & 3)) { continue; }
      c += (uniforms[3].z ^ d);
      [branch] if ((uint(min(int(a), int(2544818607u))) & 3) != ((-d) & 3)) { continue; }
    } }
    [branch] if (((v % (uniforms[2].z | 2)) & 3) != ((uniforms[1].z - v) & 3)) {
      array[uint(min(int(d), int(id))) & 3] = min(uint(max(int(d), int(a))), (reversebits(b)));
      u = ((v + u) ^ 1068833283u);
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d = a;
      } }
      [forcecase] switch (v & 7) {
      case 5:
      case 6: {
        { precise uint t = (v >> (min(c, uniforms[0].z) & 31)); c += t; }
        b = max(d, b);
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[(a - 3787436993u) & 3] = uint(int((b << (2147483647u & 31))) >> (d & 31));
      } }
      [branch] if (int(u) < int((~v))) {
        d += (reversebits((id % (id | 2))));
        a ^= (uint(int(c) >> (3128750177u & 31)) | uint(int(id) >> (b & 31)));
        b ^= (uint(abs(int((uniforms[0].z + c)))));
      } else {
        b ^= uniforms[(a << (2776764912u & 31)) & 3].w;
        c = (a % ((d ^ 3166189329u) | 2));
        d = id;
      }
    }
    break;
  }
  }
  [branch] if (int(uint(int(u) >> (v & 31))) < int(u)) {
    { precise uint t = id; a = t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
