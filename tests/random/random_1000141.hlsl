cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = v;
  c += ((id / (65u | 1)) | (a + id));
  array[(int(v) < int(c) ? id : id) & 3] = (min(id, a) % (v | 2));
  [branch] if (int(max(u, 2541069882u)) >= int((c >> (763734555u & 31)))) {
    [branch] if (((uniforms[0].z % (4294967280u | 2)) & 3) != (v & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    c = b;
    d += ((b & 4054927748u) | (((b ^ d) & 1) == 0 ? id : b));
  } else {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        u ^= (firstbithigh((i1 * uniforms[1].z)));
        b ^= a;
        b ^= (array[a & 3] % (c | 2));
      } }
      [branch] if (int((uniforms[1].z >= a ? b : a)) >= int((u * a))) { d = (firstbithigh(b)); break; }
    } }
    [branch] if (typed[c & 63] >= max(c, 2542330473u)) {
      [branch] if (((id % (c | 2)) & 3) != ((c >> (d & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((u ^ uniforms[3].z) >= (uniforms[3].z | uniforms[1].z)) {
        c = v;
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a ^= (uint(int(b) >> (c & 31)) % (uint(max(int(id), int(c))) | 2));
        [branch] if ((id & 7) < 5) { continue; }
        c ^= a;
      } }
      [branch] if ((max(id, u) & 3) != (max(a, u) & 3)) {
        u += ((u - uniforms[0].z) ^ 65535u);
        u = max(raw.Load((uniforms[3].z & 63) * 4), (((u ^ uniforms[2].z) & 1) == 0 ? uniforms[3].z : uniforms[1].z));
      } else {
        v ^= (typed[uniforms[2].z & 63] % (uint(int(u) >> (uniforms[3].z & 31)) | 2));
        u += uint(int(v) >> (775225694u & 31));
        v += uniforms[1].z;
      }
      [branch] if (((uniforms[1].z << (795481128u & 31)) & 3) != (a & 3)) {
        c = id;
        { uint t = c; c = d; d = t; }
        u ^= ((firstbitlow(v)) * (u + 3166338649u));
      }
      d ^= max((id | 1230086678u), (a << (2147483647u & 31)));
    }
    d ^= (a / (641u | 1));
  }
  a = (array[id & 3] / ((c / (d | 1)) | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
