cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (uint(min(int(d), int(b))) / ((id - a) | 1));
  c = id;
  u += min(max(v, u), (u * v));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(uint(int(i0) >> (a & 31))) < int(typed[v & 63])) { v = (max(v, v) ^ 286727109u); break; }
    [branch] if (int((uint(abs(int(c))))) >= int(uniforms[2].z)) {
      [branch] if ((d | d) < uint(min(int(uniforms[1].z), int(2645282303u)))) {
        array[uint(max(int(d), int(d))) & 3] = uniforms[(i0 % (2653402445u | 2)) & 3].w;
        v ^= uniforms[uint(min(int(v), int(i0))) & 3].w;
        a = uint(min(int((i0 / (878272599u | 1))), int((b ^ 4033427136u))));
        a += (uint(int(u) >> (a & 31)) / (980086079u | 1));
      } else {
        c += uint(int((-a)) >> (4294967280u & 31));
        v += v;
      }
      { uint t = c; c = d; d = t; }
    }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      b += ((a | b) - 641u);
      a = d;
    } }
  } }
  [branch] if (((c ^ (a / (id | 1))) & 1) == 0) {
    u = (source[v % 42].x ^ (~v));
    c = uniforms[id & 3].w;
    u ^= u;
  } else {
    [branch] if ((uint(abs(int(a)))) >= (c >> (c & 31))) { v = (min(u, v) % (65535u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int((b % (a | 2))) < int(max(c, v))) {
      [branch] if (int(d) < int((d | id))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (c >= (id >> (v & 31))) {
        a ^= ((uniforms[3].z >> (1u & 31)) << ((int(id) >= int(c) ? c : b) & 31));
        { uint t = c; c = a; a = t; }
      } else {
        d = (id >> ((b - a) & 31));
        { uint t = c; c = d; d = t; }
        { uint t = b; b = c; c = t; }
        v += uniforms[uniforms[uniforms[0].z & 3].w & 3].w;
      }
    } else {
      u ^= uniforms[3].z;
    }
    [branch] if ((v / (u | 1)) < uniforms[2].z) {
      [forcecase] switch ((countbits(b)) & 7) {
      case 1:
      default: {
        v ^= (((uniforms[0].z - uniforms[0].z) & 3) != (uint(max(int(uniforms[3].z), int(v))) & 3) ? (u >> (3u & 31)) : (u / (u | 1)));
        break;
      }
      case 0: {
        d = array[(id | c) & 3];
        break;
      }
      case 6: {
        u += uint(min(int(u), int(31u)));
        break;
      }
      }
      [branch] if ((c - 2525628587u) >= max(b, b)) {
        b ^= (countbits((b / (id | 1))));
      } else {
        v = uint(min(int(uint(int(v) >> (uniforms[3].z & 31))), int(641u)));
        u = ((u / (31u | 1)) / ((u | u) | 1));
        a ^= ((a / (id | 1)) >> (min(id, 64u) & 31));
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (((int(c) < int(c) ? uniforms[1].z : c) & 3) != ((v % (c | 2)) & 3)) { c ^= (countbits((i0 + 2929833135u))); break; }
        [branch] if (int(uint(max(int(v), int(i0)))) < int((int(v) < int(i0) ? uniforms[2].z : v))) { break; }
      } }
    } else {
      [branch] if (((v ^ (uniforms[0].z < u ? uniforms[3].z : u)) & 1) == 0) {
        u ^= uniforms[2].z;
        { uint t = a; a = c; c = t; }
      } else {
        d += ((b >> (2147483648u & 31)) % ((a / (a | 1)) | 2));
        { uint t = d; d = c; c = t; }
        d ^= uint(min(int((b ^ 641u)), int(uniforms[id & 3].w)));
      }
      u += raw.Load(((uniforms[2].z < uniforms[1].z ? u : uniforms[1].z) & 63) * 4);
    }
    array[b & 3] = (array[a & 3] << (uint(int(d) >> (3204697358u & 31)) & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
