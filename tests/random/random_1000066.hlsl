cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = max((id & c), min(d, id)); b ^= t; }
  [branch] if (int((reversebits(a))) < int((-c))) {
    [branch] if (((id + 2964789697u) & 3) != (u & 3)) {
      [branch] if ((uint(max(int(u), int(uniforms[3].z))) & 3) != ((u | 641u) & 3)) {
        c ^= ((~a) | (a % (c | 2)));
        a ^= a;
      } else {
        array[raw.Load((b & 63) * 4) & 3] = (int(uniforms[a & 3].w) < int(uint(max(int(id), int(u)))) ? (c / (2147483648u | 1)) : (id % (a | 2)));
        u ^= u;
        v += ((~v) / (3431945087u | 1));
        v ^= uint(min(int(max(uniforms[1].z, uniforms[3].z)), int(u)));
      }
      array[(id % (666241123u | 2)) & 3] = ((((a ^ c) & 1) == 0 ? c : b) | b);
    } else {
      [branch] if (((id ^ source[uniforms[0].z % 42].y) & 1) == 0) {
        c += c;
        array[(id ^ id) & 3] = b;
        d ^= min(a, uint(max(int(a), int(c))));
      } else {
        { precise uint t = uint(max(int(c), int(65535u))); b += t; }
        { precise uint t = uint(max(double(int(a)), -4294967296.5)); b ^= t; }
        c ^= (countbits((b % (b | 2))));
        u ^= ((u < v ? u : u) < (u ^ 35348235u) ? (-uniforms[2].z) : (v % (2328220033u | 2)));
      }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch ((-d) & 7) {
      case 0: {
        array[(id >= d ? c : d) & 3] = id;
        break;
      }
      case 1: {
        [branch] if ((c + id) < array[id & 3]) { break; }
        break;
      }
      }
      [branch] if ((d % (a | 2)) < uniforms[i0 & 3].w) {
        array[(b & d) & 3] = (texels.Load(int3(c & 7, c & 7, 0)).w + uint(min(int(v), int(7u))));
        [branch] if (int(min(i0, i0)) >= int((u ^ v))) { array[(id >= a ? c : c) & 3] = (c % (2163144481u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int(max(uniforms[2].z, i0)) < int((uniforms[3].z | 1610808984u))) { a = ((d < i0 ? b : b) | c); continue; }
        b += ((((a ^ b) & 1) == 0 ? a : b) | 255u);
      } else {
        { precise uint t = min(uniforms[i0 & 3].w, (int(b) >= int(b) ? i0 : d)); d += t; }
      }
    } }
    [branch] if (max(id, uniforms[1].z) >= (a ^ c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (typed[d & 63] < c) { { uint old; InterlockedCompareExchange(slots[id], uint(min(int(d), int(3027240168u))), (a ^ b), old); a ^= old; } break; }
  } }
  [branch] if (int(max(id, 5u)) >= int(uint(max(int(a), int(2697871132u))))) {
    { precise uint t = raw.Load(((uniforms[0].z - c) & 63) * 4); c += t; }
  }
  array[c & 3] = ((d * 1723639409u) << (16777215u & 31));
  d += (uint(min(int(a), int(65u))) >> (id & 31));
  { precise uint t = ((int(c) < int(id) ? uniforms[3].z : v) | (v * 3624305966u)); c = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
