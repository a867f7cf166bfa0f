// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((u << (uniforms[3].z & 31)) & 3) != ((v / (4294967295u | 1)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((array[uniforms[2].z & 3] & 3) != (uint(max(int(id), int(u))) & 3)) {
    [forcecase] switch (v & 7) {
    case 5:
    case 2:
    case 7: {
      a = ((id & 7) < 3 ? array[d & 3] : (b % (2682848217u | 2)));
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((((i0 ^ v) ^ u) & 1) == 0) { continue; }
        [branch] if ((u - 123594464u) >= (u * u)) { break; }
        b = (array[a & 3] * 1443459877u);
      } }
      break;
    }
    case 3: {
      v += (u % (uint(int(u) >> (u & 31)) | 2));
      break;
    }
    }
    b ^= (b >> (2512859216u & 31));
    v ^= uniforms[(uniforms[3].z % (v | 2)) & 3].w;
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        { precise uint t = array[b & 3]; c += t; }
        [branch] if (array[id & 3] < v) { break; }
        [branch] if ((id & 7) < 6) { break; }
        [branch] if ((uint(max(int(u), int(b))) & 3) != ((d >= a ? id : b) & 3)) { b = a; continue; }
      } }
      c += (max(id, id) | (a ^ i0));
    } }
    { precise uint t = uint(max(max((-float(int(a))), (frac(abs(asfloat(b))))), (float(d & 0xFFFF) * 0.25))); b ^= t; }
    array[min(d, 7u) & 3] = uint(int(min(c, 2033634282u)) >> (2147483648u & 31));
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (((array[uniforms[0].z & 3] ^ b) & 1) == 0) {
        a = ((b >= b ? c : v) - id);
      } else {
        c = array[(~b) & 3];
        b = array[(c ^ 255u) & 3];
        d ^= (uint(min(int(b), int(d))) - 255u);
      }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        [branch] if (int((~b)) < int(c)) { { precise uint t = (-4294967296.5 >= -4294967296.5 ? b : 16u); d = t; } break; }
      } }
      [branch] if (i0 < uint(int(i0) >> (4143973231u & 31))) {
        d ^= ((firstbithigh(u)) & 2041151583u);
        a += (uniforms[b & 3].w * (d << (i0 & 31)));
        a ^= (uint(min(int(b), int(id))) + max(v, c));
      }
    } }
  } }
  [branch] if (((id ^ (c / (362732725u | 1))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a = ((countbits(id)) % ((reversebits(d)) | 2));
  { precise uint t = uint((round((float(id) * float(c))))); b += t; }
  u = min(uniforms[0].z, 2376426533u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
