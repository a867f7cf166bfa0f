cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((b << (d & 31)) & 7) {
  default:
  case 4: {
    a += (uint(int(d) >> (b & 31)) >> (7u & 31));
    break;
  }
  case 1:
  case 2: {
    [branch] if ((((u >> (v & 31)) ^ (uniforms[2].z << (u & 31))) & 1) == 0) { u += uint(int(((uniforms[1].z & 3) != (v & 3) ? u : uniforms[2].z)) >> ((~uniforms[2].z) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((((c & 1559006567u) ^ uint(max(int(uniforms[2].z), int(16u)))) & 1) == 0) {
      [branch] if ((id & 7) < 1) { u += (uint(int(v) >> (4294967295u & 31)) - 979905345u); continue; }
      array[uint(int(b) >> (a & 31)) & 3] = id;
      [branch] if ((((uniforms[1].z * uniforms[2].z) ^ (i0 ^ 1763411167u)) & 1) == 0) {
        a = (int((id - b)) < int((c - b)) ? u : a);
        [branch] if ((~a) >= (id % (a | 2))) { continue; }
      } else {
        v ^= ((u % (i0 | 2)) ^ 175643331u);
        u = min(uniforms[u & 3].w, uint(min(int(uniforms[3].z), int(u))));
      }
    }
    [branch] if (i0 >= uint(min(int(i0), int(u)))) {
      [branch] if ((c >> (c & 31)) < (-v)) { break; }
      [branch] if (((c - d) & 3) != ((c < b ? d : a) & 3)) { break; }
      { uint t = c; c = b; b = t; }
      [branch] if ((typed[uniforms[2].z & 63] & 3) != ((u & uniforms[0].z) & 3)) { continue; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        d ^= a;
        v = ((i0 / (i0 | 1)) & min(v, i1));
        u ^= uint(int((v & v)) >> (uint(max(int(uniforms[0].z), int(v))) & 31));
      } }
      [forcecase] switch (array[id & 3] & 7) {
      case 4: {
        [branch] if (uint(min(int(uniforms[3].z), int(i0))) < (int(v) < int(uniforms[1].z) ? i0 : u)) { array[a & 3] = (((b & 3) != (d & 3) ? c : d) ^ 2298254344u); break; }
        v += max((((u ^ uniforms[3].z) & 1) == 0 ? uniforms[0].z : u), ((v & 3) != (v & 3) ? u : i0));
        break;
      }
      case 7: {
        array[b & 3] = (min(id, b) / (max(b, i0) | 1));
        break;
      }
      case 3:
      default: {
        [branch] if (int(min(i0, u)) < int(typed[v & 63])) { break; }
        break;
      }
      case 5: {
        c += uint(max(int((a + 31u)), int((id + a))));
        { uint t = c; c = a; a = t; }
        break;
      }
      }
    }
    [branch] if ((((u >> (c & 31)) ^ max(a, c)) & 1) == 0) {
      [branch] if ((~id) >= (c + id)) { v = (v << ((uniforms[0].z | 1120684091u) & 31)); break; }
      b ^= ((b + 655333738u) & d);
      u += (((uniforms[2].z ^ (u ^ 3976605015u)) & 1) == 0 ? i0 : (uniforms[3].z - i0));
      [branch] if (uint(int(c) >> (16777215u & 31)) < (uniforms[0].z < c ? id : d)) { break; }
    } else {
      [branch] if (((int(d) < int(v) ? a : a) & 3) != (source[a % 42].z & 3)) { c += max(array[d & 3], array[v & 3]); break; }
      b ^= (firstbithigh((a - 1328308732u)));
      u = ((i0 - i0) & 3343996595u);
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((((v - i1) ^ (-i0)) & 1) == 0) {
        v += (typed[v & 63] | 4104970013u);
      } else {
        a ^= (firstbithigh(max(b, 65535u)));
        u ^= ((i0 << (i0 & 31)) % (uint(min(int(i0), int(93585691u))) | 2));
        [branch] if (int(d) >= int(d)) { continue; }
        v += i1;
      }
    } }
  } }
  [branch] if (((((v ^ b) & 1) == 0 ? c : b) & 3) != ((~id) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((id ^ uniforms[b & 3].w) & 1) == 0) {
        { uint t = b; b = c; c = t; }
        [branch] if (((v ^ max(uniforms[1].z, u)) & 1) == 0) { u ^= (firstbithigh(uint(max(int(uniforms[0].z), int(4108294574u))))); break; }
      } else {
        array[(a + 4294967280u) & 3] = ((u * u) < (~a) ? uint(max(int(a), int(2147483647u))) : (a >> (16u & 31)));
        b += ((id / (2147483647u | 1)) | 3612529521u);
        a += (typed[a & 63] & (a + i0));
        u = u;
      }
    } }
  } else {
    a ^= (u & uint(min(int(d), int(c))));
    { uint t = b; b = d; d = t; }
    [branch] if ((v + 693823640u) < uint(int(v) >> (32u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [branch] if (int(uniforms[b & 3].w) >= int(uint(min(int(id), int(c))))) {
    [branch] if (uint(max(int(v), int(1153980485u))) < (v & 16777215u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (int(uint(min(int(v), int(u)))) < int((uniforms[3].z + uniforms[2].z))) {
        u = (~uint(min(int(u), int(v))));
        v ^= ((((uniforms[1].z ^ uniforms[3].z) ^ (i0 % (uniforms[3].z | 2))) & 1) == 0 ? (uniforms[3].z + v) : (i0 / (3993390331u | 1)));
        [branch] if (((id & 7) < 5 ? d : b) >= max(b, a)) { continue; }
        b += a;
      }
      [branch] if ((b | a) < (id + id)) { c = (~max(c, id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 2) {
        u = ((v | uniforms[3].z) & (u - 2630717021u));
        [branch] if ((id & 7) < 1) { break; }
      } else {
        b = typed[d & 63];
      }
      [branch] if (int(id) >= int((b / (uniforms[1].z | 1)))) {
        [branch] if ((((uniforms[0].z * i0) ^ (reversebits(uniforms[1].z))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((max(c, 3746998342u) & 3) != ((countbits(a)) & 3)) { v ^= uniforms[(-v) & 3].w; break; }
      } }
      array[(i0 + d) & 3] = uint(max(int((a + id)), int(uint(int(i0) >> (b & 31)))));
      [branch] if (((uint(int(u) >> (v & 31)) ^ uniforms[2].z) & 1) == 0) { break; }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        u ^= (uniforms[3].z % (1106895579u | 2));
        a += (((a & 31u) & 3) != ((firstbitlow(id)) & 3) ? d : c);
        u ^= uint(min(int((uniforms[3].z / (uniforms[0].z | 1))), int((i1 + uniforms[1].z))));
        u += uniforms[(u * 2262963921u) & 3].w;
      } }
    } }
    v ^= ((uniforms[3].z * 255u) + uniforms[1].z);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
