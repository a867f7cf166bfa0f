cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { uint t = c; c = a; a = t; }
    { uint t = c; c = d; d = t; }
    { precise uint t = max(v, (countbits(a))); c = t; }
  } }
  [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (v >= u) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((((d & id) ^ id) & 1) == 0) {
    [branch] if ((c & 3) != (id & 3)) {
      v ^= min((uniforms[2].z | 2544369033u), 523760353u);
      { precise uint t = (uint(abs(int((id * 1526029678u))))); d += t; }
      a ^= ((b | b) + 31u);
    }
    [branch] if (max(v, id) >= uint(int(c) >> (b & 31))) {
      b ^= (firstbithigh(b));
    }
    d ^= id;
    c ^= a;
  }
  b = (array[u & 3] % (c | 2));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((((u + 4268879111u) ^ (d | b)) & 1) == 0) { { precise uint t = uint(int((c & id)) >> (1u & 31)); c ^= t; } continue; }
    [forcecase] switch (uint(max(int(c), int(3236260429u))) & 7) {
    case 1: {
      c += a;
      [branch] if (uint(int(u) >> (v & 31)) < uniforms[0].z) { d = (reversebits((d % (255u | 2)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 2: {
      [branch] if (int((int(d) < int(id) ? id : d)) >= int(uint(min(int(c), int(1362408875u))))) {
        [branch] if (int((b >= a ? u : b)) < int((c << (0u & 31)))) { c ^= min(min(a, i0), 3545195022u); break; }
        { precise uint t = (array[id & 3] + 65u); d ^= t; }
      }
      break;
    }
    case 3: {
      b = ((a & d) >> (uniforms[c & 3].w & 31));
      break;
    }
    case 0: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u = (firstbitlow((v / (u | 1))));
        b += uniforms[uint(int(c) >> (2797813651u & 31)) & 3].w;
      } }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { precise uint t = (c < (b % (c | 2)) ? b : min(c, 3667046221u)); a ^= t; }
        [branch] if (((i1 | uniforms[0].z) & 3) != (uniforms[i0 & 3].w & 3)) { break; }
        [branch] if (((c & d) & 3) != (id & 3)) { c = id; continue; }
        c += array[uint(min(int(a), int(b))) & 3];
      } }
      break;
    }
    case 7: {
      array[min(b, 16u) & 3] = uint(min(int((id - 7u)), int(max(d, 641u))));
      { uint t = b; b = a; a = t; }
      break;
    }
    default: {
      [branch] if ((((uniforms[3].z & 3) != (v & 3) ? uniforms[2].z : i0) & 3) != (u & 3)) { array[(b ^ v) & 3] = uint(min(int(max(a, c)), int((a + 2210979308u)))); break; }
      [branch] if (int(i0) < int(uint(max(int(b), int(2147483647u))))) { d = ((d - 3163962003u) & (v + id)); break; }
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 30) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 12) % 42];
  result[id] = r;
}
