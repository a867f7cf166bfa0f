// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (u >= source[uniforms[3].z % 42].z) {
    c += array[(b - 7u) & 3];
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      a = (raw.Load((b & 63) * 4) << (max(a, 1321521278u) & 31));
      [branch] if ((c ^ 2118754602u) >= array[b & 3]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(c) >= int((a ^ a))) { continue; }
      c = (uint(min(int(u), int(16777215u))) ^ max(u, a));
    } }
    [branch] if (int((uniforms[0].z / (u | 1))) < int((v << (u & 31)))) {
      [branch] if ((((u * v) ^ uint(max(int(uniforms[3].z), int(u)))) & 1) == 0) { d += ((d + d) >= uint(min(int(c), int(1650286553u))) ? (v % (a | 2)) : (d * b)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c ^= uint(int(((a & 3) != (u & 3) ? a : b)) >> (2416799622u & 31));
      { uint old; InterlockedExchange(slots[id], (id % (4294967280u | 2)), old); c ^= old; }
    } else {
      [branch] if (int((v - u)) >= int((u >> (v & 31)))) {
        v ^= (~uniforms[uniforms[1].z & 3].w);
        a ^= (((~c) & 3) != (array[u & 3] & 3) ? (a | c) : (c % (d | 2)));
        u ^= uniforms[(reversebits(v)) & 3].w;
      } else {
        d += ((id % (id | 2)) / (id | 1));
        c ^= source[(a ^ b) % 42].w;
      }
      [branch] if (((id ^ (v >= b ? c : id)) & 1) == 0) {
        u += ((v + uniforms[0].z) >= (uniforms[3].z & uniforms[3].z) ? u : u);
        u += (uniforms[2].z << (uint(min(int(v), int(v))) & 31));
        a += uniforms[(uniforms[0].z & id) & 3].w;
      }
      d ^= uint(int(array[uniforms[3].z & 3]) >> (typed[uniforms[2].z & 63] & 31));
    }
  }
  [branch] if (int(u) < int(max(u, 866708946u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v += (countbits((int(v) < int(uniforms[2].z) ? uniforms[3].z : u)));
  [branch] if (((((id & 7) < 5 ? b : a) ^ (u | uniforms[0].z)) & 1) == 0) {
    [branch] if (((u ^ uniforms[1].z) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[id & 3] = id;
        [branch] if ((id & 7) < 4) { { uint old; InterlockedXor(slots[id], (id * id), old); a ^= old; } break; }
        [branch] if (((max(v, u) ^ (u << (i0 & 31))) & 1) == 0) { a ^= (uint(max(int(id), int(2355415045u))) + 576040328u); break; }
      } }
      u += ((countbits(u)) ^ (u ^ u));
      { uint t = a; a = d; d = t; }
    } else {
      d += uniforms[uint(int(id) >> (c & 31)) & 3].w;
    }
    [branch] if (((~u) & 3) != ((uniforms[0].z ^ 2790181154u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v += (uniforms[uniforms[2].z & 3].w & 65535u);
      [branch] if (a < (d % (775886602u | 2))) { array[source[a % 42].w & 3] = uint(int((b < b ? b : c)) >> ((firstbithigh(b)) & 31)); continue; }
      u = u;
    } }
  }
  v = ((u & 3) != ((uniforms[3].z >= uniforms[1].z ? u : u) & 3) ? (uniforms[0].z << (u & 31)) : (v - uniforms[2].z));
  a += ((c * c) / ((firstbitlow(d)) | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
