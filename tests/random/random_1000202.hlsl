cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((firstbitlow(d)) >= uint(int(u) >> (4247116286u & 31))) { u = min(v, uniforms[2].z); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u = (((v & 3) != (u & 3) ? v : v) % ((uniforms[3].z % (uniforms[0].z | 2)) | 2));
  a += min((c % (d | 2)), 3907129275u);
  b = uniforms[1].z;
  array[uint(min(int(d), int(1352740725u))) & 3] = raw.Load(((c ^ 3831440025u) & 63) * 4);
  [branch] if (((id & 7) < 4 ? c : c) < (v >> (id & 31))) {
    [branch] if (((array[d & 3] ^ raw.Load((b & 63) * 4)) & 1) == 0) {
      [branch] if (int((uint(abs(int(v))))) >= int((uniforms[1].z << (u & 31)))) {
        v = v;
      } else {
        d ^= uint(int(id) >> ((id - 383287440u) & 31));
        array[c & 3] = min(uint(min(int(a), int(c))), (b >= v ? v : c));
        [branch] if (a >= (c & c)) { a = uint(int(typed[v & 63]) >> (b & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= ((u % (uniforms[0].z | 2)) / (v | 1));
      }
    } else {
      [branch] if (int((id >> (65u & 31))) >= int(id)) { d += uint(int(uint(int(id) >> (0u & 31))) >> (u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v ^= (uint(int(v) >> (64u & 31)) << (1257170559u & 31));
    }
    v += (countbits((uniforms[0].z << (u & 31))));
    [branch] if (int((id * 65535u)) >= int((firstbithigh(v)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch (max(v, b) & 7) {
    case 7: {
      [branch] if (((raw.Load((u & 63) * 4) ^ (u | u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v ^= ((uniforms[2].z * 7u) << (u & 31));
      break;
    }
    default:
    case 6: {
      u = v;
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c = array[(countbits(a)) & 3];
        [branch] if (uniforms[uniforms[1].z & 3].w >= raw.Load((uniforms[0].z & 63) * 4)) { continue; }
      } }
      b += (b ^ 7u);
      break;
    }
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
