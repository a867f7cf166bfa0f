cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= uniforms[1].z;
  [branch] if (((uint(abs(int(v)))) & 3) != ((firstbithigh(u)) & 3)) {
    d ^= array[(reversebits(d)) & 3];
    [branch] if (int((c * b)) < int((id >= id ? a : d))) {
      [forcecase] switch (u & 7) {
      case 1:
      case 6:
      case 2: {
        d += a;
        u += (uint(abs(int((firstbitlow(u))))));
        break;
      }
      case 7: {
        b = (((d & 3) != (b & 3) ? uniforms[1].z : b) - 3315412070u);
        { uint t = b; b = a; a = t; }
        break;
      }
      case 5: {
        b = raw.Load(((-id) & 63) * 4);
        break;
      }
      }
    } else {
      b += (int((c % (d | 2))) >= int((uint(abs(int(c))))) ? array[d & 3] : (a % (2871699636u | 2)));
      c = ((id << (c & 31)) / (3081702279u | 1));
      [branch] if (array[c & 3] >= (d / (2147483648u | 1))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[a & 3] = (reversebits((u >> (u & 31))));
    }
    u ^= ((uniforms[1].z >> (u & 31)) << ((uniforms[0].z - 4131631896u) & 31));
  } else {
    { uint old; InterlockedAnd(slots[id], source[a % 42].y, old); d ^= old; }
    [branch] if (int(uniforms[uniforms[1].z & 3].w) < int((-uniforms[3].z))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int((id ^ 31u)) < int(uint(min(int(id), int(3305367711u))))) {
      [branch] if (((~id) & 3) != (max(c, 65535u) & 3)) {
        a = d;
        b = b;
      } else {
        a ^= uint(min(int(c), int(raw.Load((id & 63) * 4))));
        { uint t = d; d = c; c = t; }
        a += ((c - v) % ((countbits(b)) | 2));
      }
      [branch] if ((((v + 31u) ^ u) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b = (c | array[id & 3]);
    } else {
      v += (v & u);
      u += (u + 3484513309u);
      [branch] if (((d + id) & 3) != ((u >> (2147483648u & 31)) & 3)) {
        d = ((d | 31u) % (uint(max(int(id), int(a))) | 2));
        c = (array[u & 3] << (2418543545u & 31));
        array[min(d, c) & 3] = (d / (31u | 1));
      } else {
        c = (id ^ (c >> (831524456u & 31)));
        b += (uint(max(int(b), int(3953434605u))) * (countbits(v)));
        b = ((uniforms[1].z % (3202811089u | 2)) * 641u);
        c ^= id;
      }
    }
    [branch] if (((uint(max(int(d), int(c))) ^ (id + 2741052097u)) & 1) == 0) {
      b += (c - (uniforms[2].z ^ id));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u += u;
      } }
    } else {
      a = (-(id >> (1u & 31)));
      d += (max(a, v) - 7u);
    }
  }
  u ^= (min(u, 1263993927u) >> (4294967295u & 31));
  [branch] if ((((v & u) ^ (firstbithigh(v))) & 1) == 0) {
    d ^= ((reversebits(u)) - max(c, uniforms[2].z));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
