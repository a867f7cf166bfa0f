cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((uniforms[0].z % (65535u | 2))) < int((uniforms[2].z | 918414516u))) {
    [branch] if (uniforms[v & 3].w < (u >= v ? u : uniforms[2].z)) {
      v ^= (min(uniforms[1].z, u) % (uniforms[1].z | 2));
      d ^= c;
      c = uint(min(int(source[b % 42].x), int(4294967280u)));
    } else {
      v = v;
      v += ((v & 641u) | v);
      array[(id << (b & 31)) & 3] = uint(int(array[c & 3]) >> (65535u & 31));
    }
    [branch] if (int(uint(min(int(d), int(id)))) < int((b >> (id & 31)))) {
      [forcecase] switch ((u * a) & 7) {
      case 6:
      case 2:
      case 0: {
        v ^= source[(u < v ? v : u) % 42].y;
        c ^= uniforms[b & 3].w;
        break;
      }
      }
      array[(countbits(uniforms[0].z)) & 3] = (source[c % 42].w ^ (a + 641u));
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if (((i0 & 1127628450u) & 3) != ((((c ^ a) & 1) == 0 ? id : v) & 3)) { d += ((int(id) < int(d) ? c : d) ^ 3235927526u); break; }
        u ^= max((u + 3740885261u), 30257185u);
        d += (uint(min(int(id), int(3033748569u))) - (id | 64u));
      } }
      [forcecase] switch (uniforms[uniforms[1].z & 3].w & 7) {
      case 0: {
        u += ((int(uniforms[1].z) < int(u) ? uniforms[0].z : u) / ((v / (u | 1)) | 1));
        break;
      }
      case 4: {
        d ^= ((d >> (4294967295u & 31)) | 64u);
        break;
      }
      case 7: {
        v += uniforms[u & 3].w;
        u += uniforms[2].z;
        break;
      }
      case 5: {
        b = uniforms[(u ^ c) & 3].w;
        [branch] if (int(u) >= int(v)) { break; }
        break;
      }
      }
      b ^= source[(~c) % 42].x;
    } }
  }
  [branch] if (((uint(max(int(v), int(1077452819u))) ^ uniforms[3].z) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c += (uint(max(int(uniforms[3].z), int(d))) << (927259612u & 31));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    v ^= (v - (((uniforms[1].z ^ i0) & 1) == 0 ? v : uniforms[0].z));
  } }
  [branch] if ((u % (u | 2)) < (u % (uniforms[1].z | 2))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a = (uint(int(a) >> (d & 31)) * array[a & 3]);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
