cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = b;
  [branch] if ((((b - b) ^ (v * id)) & 1) == 0) {
    { uint t = d; d = a; a = t; }
  } else {
    c ^= ((uniforms[2].z | 3602727695u) % (max(b, a) | 2));
  }
  [branch] if ((((int(v) >= int(u) ? v : u) ^ (uniforms[1].z - 16777215u)) & 1) == 0) {
    u += (-u);
  }
  [branch] if (int((int(b) >= int(a) ? id : c)) >= int(uint(min(int(b), int(b))))) {
    c ^= min((id + a), uint(int(id) >> (c & 31)));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u += uint(int(uint(int(i0) >> (2221972896u & 31))) >> (u & 31));
      c ^= (b * 1303238838u);
      [branch] if (((max(c, a) ^ array[c & 3]) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        b ^= uint(min(int((firstbitlow(d))), int((c - 1u))));
      } }
    } }
  } else {
    a ^= c;
    v ^= typed[(~v) & 63];
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      v ^= ((u - 4226713359u) << (2462834810u & 31));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { uint t = a; a = d; d = t; }
        [branch] if (source[id % 42].z >= uint(max(int(id), int(319966524u)))) { v += uint(int(uniforms[v & 3].w) >> (3159191657u & 31)); continue; }
      } }
      d += ((firstbitlow(c)) / (743127000u | 1));
      [branch] if ((((c + 3245874894u) ^ (v - d)) & 1) == 0) { break; }
    } }
  }
  v = uniforms[3].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
