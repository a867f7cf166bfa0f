cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[c & 3] = ((a >= d ? d : a) | (v - 2u));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    c = v;
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(b) < int(id)) { u = ((i0 & i0) + (uniforms[1].z % (3680732266u | 2))); break; }
    [branch] if (((b << (b & 31)) & 3) != (d & 3)) {
      [branch] if (uint(min(int(v), int(u))) >= uniforms[2].z) {
        d ^= ((a - id) - 2955738954u);
        [branch] if ((((a - 3090025664u) ^ (id - 2u)) & 1) == 0) { a ^= uint(int(array[a & 3]) >> ((v & c) & 31)); break; }
        [branch] if ((((v / (2813177914u | 1)) ^ (u % (1u | 2))) & 1) == 0) { v ^= ((v << (v & 31)) | 1616367934u); break; }
      }
    }
  } }
  [branch] if (int((u << (v & 31))) < int(((uniforms[2].z & 3) != (u & 3) ? v : u))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v = (~v);
      [forcecase] switch ((i0 ^ a) & 7) {
      case 2: {
        v += ((countbits(uniforms[2].z)) * (u ^ i0));
        break;
      }
      default: {
        v ^= (uniforms[i0 & 3].w >= (i0 >> (4294967295u & 31)) ? (v - 7u) : (i0 - 515385759u));
        break;
      }
      case 3:
      case 6: {
        v ^= uniforms[uniforms[1].z & 3].w;
        break;
      }
      }
      [branch] if (d >= d) { u = i0; break; }
      [branch] if ((uint(max(int(b), int(7u))) & 3) != (((id & 7) < 3 ? a : id) & 3)) { break; }
    } }
  } else {
    u ^= (((v - uniforms[3].z) & 3) != ((u | 2147483647u) & 3) ? uint(max(int(uniforms[2].z), int(u))) : uniforms[v & 3].w);
    u = ((v - uniforms[1].z) >> (64u & 31));
    [branch] if ((int(id) < int(d) ? b : c) < c) { a ^= a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[a & 3] = d;
  }
  d ^= uint(min(int(c), int(uint(max(int(d), int(2351260063u))))));
  v += uniforms[(uniforms[2].z % (u | 2)) & 3].w;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
