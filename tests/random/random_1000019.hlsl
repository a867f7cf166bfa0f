cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = v; d ^= t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      c ^= uint(min(int((id | 1329271560u)), int(255u)));
      { precise uint t = ((d | 255u) ^ 1780147879u); b = t; }
      [forcecase] switch ((id - b) & 7) {
      case 5: {
        [branch] if ((i1 - v) < uint(int(u) >> (362302363u & 31))) { { uint t = a; a = d; d = t; } discard; }
        [branch] if ((id & 7) < 5) { { uint t = d; d = c; c = t; } break; }
        break;
      }
      default: {
        array[(firstbithigh(c)) & 3] = b;
        break;
      }
      case 1:
      case 6: {
        array[a & 3] = ((-uniforms[3].z) * (id + 1511652382u));
        break;
      }
      }
    } }
    [branch] if ((uint(abs(int(v)))) < (u < uniforms[0].z ? uniforms[0].z : i0)) { d ^= ((firstbitlow(d)) / (array[b & 3] | 1)); discard; }
  } }
  { precise uint t = ((b % (7u | 2)) ^ 641u); a ^= t; }
  { uint t = a; a = b; b = t; }
  [branch] if ((uint(min(int(u), int(uniforms[1].z))) & 3) != ((u * uniforms[2].z) & 3)) { b += max((firstbitlow(c)), 2118625862u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  d = ((id - id) - id);
  a = c;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
