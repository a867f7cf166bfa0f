cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= min((firstbitlow(b)), (int(id) < int(d) ? id : d));
  c = max(d, (id << (v & 31)));
  [forcecase] switch (max(uniforms[2].z, u) & 7) {
  case 6: {
    c += ((firstbitlow(b)) << (7u & 31));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      v += ((v % (uniforms[1].z | 2)) / ((~v) | 1));
    } }
    break;
  }
  case 1:
  case 2: {
    c ^= array[a & 3];
    break;
  }
  }
  [forcecase] switch (min(a, v) & 7) {
  case 4:
  case 7: {
    a += ((a + 1u) | v);
    break;
  }
  default: {
    v = ((uniforms[0].z * 32u) >> ((u % (3787007515u | 2)) & 31));
    a = min(uint(int(u) >> (4294967295u & 31)), 1857545695u);
    break;
  }
  case 1: {
    [branch] if ((uint(int(u) >> (u & 31)) & 3) != ((reversebits(uniforms[3].z)) & 3)) {
      c = array[(~d) & 3];
      u += max((-uniforms[0].z), uint(max(int(v), int(u))));
      { uint t = c; c = a; a = t; }
      [branch] if (int((~a)) < int((b | 2u))) {
        { uint t = d; d = b; b = t; }
      }
    } else {
      v = u;
    }
    break;
  }
  case 6: {
    [branch] if (int(uniforms[1].z) >= int((v >> (1750392054u & 31)))) {
      [branch] if ((((d & id) ^ uniforms[3].z) & 1) == 0) {
        array[(-d) & 3] = (firstbithigh(max(id, id)));
        u += uniforms[1].z;
        a = (source[c % 42].y | 542806461u);
        c = uniforms[a & 3].w;
      } else {
        v ^= ((uint(abs(int(v)))) - (v >= v ? v : v));
        b ^= (((id & 7) < 1 ? b : d) - 569621446u);
        { uint t = d; d = c; c = t; }
        b ^= id;
      }
      a ^= (countbits((id << (c & 31))));
    } else {
      [branch] if (int(u) < int(uniforms[u & 3].w)) { v ^= uniforms[uniforms[v & 3].w & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch ((u >> (65535u & 31)) & 7) {
      case 1:
      case 7:
      case 5: {
        d ^= b;
        break;
      }
      default: {
        array[array[c & 3] & 3] = max(uint(int(b) >> (id & 31)), uint(min(int(c), int(3u))));
        u = uint(min(int((((v ^ u) & 1) == 0 ? u : uniforms[1].z)), int(31u)));
        break;
      }
      }
      a ^= (array[c & 3] & (a ^ b));
    }
    u += ((int(u) < int(u) ? u : v) / ((v ^ u) | 1));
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
