// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((a & 3) != (min(v, 1736009060u) & 3)) {
    [forcecase] switch ((d - d) & 7) {
    default: {
      u += (uint(int(u) >> (2147483647u & 31)) + uint(max(int(u), int(1228584167u))));
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((uniforms[1].z + 2147483648u) & 3) != (c & 3)) { a = array[id & 3]; break; }
        a += ((a * a) + array[b & 3]);
        [branch] if ((id & 7) < 5) { d ^= uint(min(int((b + uniforms[3].z)), int(1253068695u))); break; }
      } }
      break;
    }
    case 2: {
      b = (b - v);
      v ^= min(min(uniforms[1].z, u), (v | 484542530u));
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a = ((b % (b | 2)) / (744027392u | 1));
        [branch] if ((((countbits(id)) ^ (b ^ 2849953533u)) & 1) == 0) { break; }
      } }
      c ^= b;
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((uniforms[1].z % (2900910555u | 2))) < int(uint(max(int(c), int(3061377182u))))) { d = ((uint(abs(int(d)))) * 5u); discard; }
    } }
  } else {
    v ^= ((-v) << ((uniforms[0].z * uniforms[3].z) & 31));
    [branch] if (((id < b ? b : u) & 3) != ((firstbitlow(id)) & 3)) {
      [branch] if (a < a) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      [branch] if ((firstbithigh(b)) >= c) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b ^= array[uniforms[b & 3].w & 3];
      b = (v + v);
      { uint t = b; b = d; d = t; }
    }
    c = c;
    { uint t = c; c = b; b = t; }
  }
  a ^= ((u * b) & 64u);
  d = min(min(d, v), 660978045u);
  u = (int((uniforms[2].z << (641u & 31))) >= int(max(v, v)) ? min(u, 1575707895u) : ((u & 3) != (uniforms[1].z & 3) ? uniforms[2].z : u));
  u += min((uniforms[2].z >= uniforms[1].z ? u : u), 3401676969u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
