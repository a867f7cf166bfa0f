cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = ((u >> (56183709u & 31)) ^ b); d += t; }
  [forcecase] switch (max(uniforms[2].z, u) & 7) {
  case 3: {
    [branch] if (min(u, id) >= max(a, 4153301893u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[(a >> (id & 31)) & 3] = ((d - a) >> (1034503795u & 31));
    break;
  }
  case 2: {
    [branch] if (min(v, 2015203378u) < (uniforms[3].z ^ uniforms[3].z)) {
      { precise uint t = uint(max(int(uint(max(int(c), int(d)))), int(2454961991u))); d ^= t; }
    }
    { precise uint t = (firstbitlow((a << (uniforms[0].z & 31)))); a ^= t; }
    break;
  }
  }
  [branch] if ((uniforms[3].z & 3) != (uniforms[3].z & 3)) {
    [branch] if (int(a) >= int(a)) {
      { precise uint t = uint(min(int((firstbitlow(a))), int(1996171979u))); c += t; }
      array[(id >> (c & 31)) & 3] = array[(id < a ? d : a) & 3];
      v = (min(uniforms[1].z, uniforms[0].z) / (612289090u | 1));
      array[array[id & 3] & 3] = c;
    }
    { uint t = a; a = c; c = t; }
    [branch] if (int(a) < int(uint(min(int(b), int(2009216153u))))) {
      [branch] if ((((uniforms[3].z << (383992779u & 31)) ^ (u >> (uniforms[3].z & 31))) & 1) == 0) {
        { precise uint t = (uint(abs(int((id - 0u))))); a += t; }
        c += id;
        a += ((v / (16u | 1)) >> (32u & 31));
      }
      { precise uint t = ((a ^ 3133686406u) | 965609922u); c = t; }
      b ^= uniforms[uint(min(int(d), int(c))) & 3].w;
    }
    [branch] if (int((id | b)) < int((int(id) < int(a) ? b : v))) {
      d += (firstbitlow((uniforms[1].z << (id & 31))));
      [branch] if (array[v & 3] < max(a, 641u)) {
        b += uint(max(int((a * d)), int((countbits(c)))));
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((uniforms[uniforms[2].z & 3].w ^ (i0 ^ v)) & 1) == 0) { break; }
        { precise uint t = (max(c, 4087118740u) + (id < id ? b : a)); d += t; }
        array[(b * d) & 3] = ((id / (638462876u | 1)) << (2u & 31));
        [branch] if (int((~uniforms[1].z)) < int(uint(min(int(i0), int(64u))))) { b = (min(d, 4081196082u) + (int(d) >= int(i0) ? v : c)); break; }
      } }
    }
  }
  v += v;
  array[(c % (a | 2)) & 3] = (min(b, 2482391396u) % (474104731u | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
