cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= array[(c | id) & 3];
  v ^= (reversebits((uniforms[1].z < uniforms[0].z ? v : v)));
  [branch] if (((uint(int(u) >> (3u & 31)) ^ array[a & 3]) & 1) == 0) {
    d = (reversebits((a ^ b)));
  }
  [forcecase] switch (((id & 7) < 5 ? b : uniforms[2].z) & 7) {
  case 7:
  case 0: {
    [branch] if (u >= (u % (2064384031u | 2))) {
      [forcecase] switch (((v & 3) != (v & 3) ? u : u) & 7) {
      case 6: {
        a = ((u / (2326199878u | 1)) * ((id & 3) != (id & 3) ? c : id));
        a += max((d % (5u | 2)), 3450266285u);
        break;
      }
      case 5: {
        c ^= (b & b);
        { uint t = a; a = d; d = t; }
        break;
      }
      case 2:
      case 7: {
        b = (countbits(uint(min(int(d), int(v)))));
        v += uint(max(int((-uniforms[2].z)), int((v - uniforms[2].z))));
        break;
      }
      }
      d ^= uint(max(int((b << (a & 31))), int(3480168146u)));
      [forcecase] switch (a & 7) {
      case 4:
      case 0: {
        a += uint(max(int((-a)), int(min(d, d))));
        break;
      }
      }
      [branch] if (u >= (uint(abs(int(u))))) { array[v & 3] = (b / ((id / (id | 1)) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  case 5: {
    b += uint(min(int(array[a & 3]), int(v)));
    break;
  }
  case 1:
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a += c;
      [branch] if (int((b % (5u | 2))) < int(array[id & 3])) { c ^= b; break; }
      [branch] if ((uint(max(int(b), int(4224319689u))) & 3) != ((id ^ b) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    break;
  }
  }
  [branch] if (max(c, 65535u) >= (int(v) >= int(id) ? a : uniforms[3].z)) {
    u += v;
    { uint t = a; a = b; b = t; }
    c += uint(int((d < id ? uniforms[0].z : c)) >> ((countbits(id)) & 31));
    v = v;
  } else {
    d = uniforms[(d + 16777215u) & 3].w;
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((id & 7) < 1) { v = ((uniforms[3].z - v) % (uniforms[i0 & 3].w | 2)); break; }
      [branch] if ((d * 756413937u) >= (c ^ 3u)) { continue; }
      [branch] if ((id & 7) < 5) { { uint t = c; c = b; b = t; } break; }
      b = ((c - i0) >> ((uniforms[1].z - 16u) & 31));
    } }
    c = (max(a, id) * uint(min(int(a), int(3939229014u))));
  }
  { uint t = d; d = c; c = t; }
  d += (firstbithigh(((id & 3) != (c & 3) ? a : d)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
