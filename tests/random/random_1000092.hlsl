cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= min((b ^ 2355280671u), (v << (2502510248u & 31)));
  array[d & 3] = uint(max(int((a ^ c)), int((b ^ 4294967280u))));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((id ^ i0) & 3) != ((id / (2147483648u | 1)) & 3)) { { uint t = b; b = c; c = t; } continue; }
  } }
  c ^= ((b * id) % ((id + 16u) | 2));
  a += ((uniforms[0].z >= c ? a : v) | 4099089364u);
  [branch] if (d < (id + c)) {
    { precise uint t = ((a ^ 637131611u) >> (1u & 31)); b += t; }
    d ^= u;
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (v & 7) {
    case 7:
    case 6: {
      [branch] if ((d % (1022777753u | 2)) < (b >> (3269635629u & 31))) {
        [branch] if (int((d ^ i0)) >= int((countbits(c)))) { { precise uint t = (((float(a & 0xFFFF) * 0.25) - 65536.0) < (2.5e9 * asfloat(b)) ? b : 3372100062u); c ^= t; } break; }
        c ^= uint(max(int((uint(abs(int(u))))), int(1870222500u)));
        v = (max(uniforms[1].z, 7u) >> (2077400756u & 31));
        b = ((countbits(uniforms[1].z)) << ((c & c) & 31));
      } else {
        c = c;
        { precise uint t = id; c = t; }
        { precise uint t = (firstbithigh((reversebits(i0)))); a = t; }
      }
      break;
    }
    case 3: {
      array[(d % (2464261536u | 2)) & 3] = array[b & 3];
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b += a;
        a ^= min((d | a), (uniforms[2].z & b));
        [branch] if ((v << (i0 & 31)) >= (i1 * i1)) { { precise uint t = id; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = a;
      } }
      break;
    }
    default: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c = ((i0 | c) < (d - id) ? a : (firstbitlow(d)));
      } }
      { precise uint t = ((d + 316295618u) | max(c, i0)); b ^= t; }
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
  r.y += exchange[(id + 26) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 13) % 42];
  result[id] = r;
}
