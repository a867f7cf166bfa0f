cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (uint(int(b) >> (d & 31)) >= (reversebits(a))) {
    b = ((int(c) >= int(b) ? id : c) * (-b));
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      array[b & 3] = ((i0 >> (id & 31)) & (uniforms[1].z ^ 1972097659u));
    } }
    [branch] if (min(v, v) < (uniforms[3].z % (uniforms[1].z | 2))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (id >= (int(a) < int(u) ? u : c)) {
      [forcecase] switch (max(u, 3079299368u) & 7) {
      case 3: {
        d += uint(min(int((b + 255u)), int((d % (3u | 2)))));
        break;
      }
      case 6:
      case 0: {
        [branch] if (int((b / (c | 1))) >= int((c ^ a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = ((id - 641u) ^ 7u);
        break;
      }
      }
      d ^= uint(min(int(max(u, 3040206222u)), int(uint(max(int(b), int(4144937035u))))));
      [branch] if (((u & 3) != (v & 3) ? uniforms[1].z : u) >= (u + 1460315936u)) {
        { uint t = d; d = a; a = t; }
        { uint t = a; a = d; d = t; }
        { uint t = a; a = c; c = t; }
        u = (int(v) >= int((uniforms[2].z >> (v & 31))) ? (u >> (u & 31)) : (uniforms[2].z < v ? v : uniforms[3].z));
      } else {
        array[c & 3] = id;
        { precise uint t = ((id - id) >> (641u & 31)); a += t; }
        d += (firstbithigh(b));
        [branch] if (((uniforms[v & 3].w ^ uniforms[u & 3].w) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = b; b = a; a = t; }
        array[(b % (b | 2)) & 3] = min((a >> (a & 31)), (reversebits(c)));
      } }
    } else {
      { precise uint t = min(uniforms[a & 3].w, c); a ^= t; }
      d ^= ((id / (uniforms[2].z | 1)) >> ((a + d) & 31));
    }
    { precise uint t = (asuint(clamp(float(int(v)), -1e30, 1e30)) ^ 2385370450u); b = t; }
  }
  [branch] if (int(array[u & 3]) >= int((v + d))) {
    { precise uint t = (uint(max(int(d), int(b))) | 3956568530u); b ^= t; }
    d += ((a + c) >> (739402894u & 31));
  }
  c += uniforms[3].z;
  [branch] if (((c << (b & 31)) & 3) != (array[d & 3] & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
