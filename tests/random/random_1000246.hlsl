cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((int(d) < int(id) ? v : b) < (~d)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch ((v << (a & 31)) & 7) {
      case 6: {
        [branch] if ((((((a ^ b) & 1) == 0 ? d : id) ^ (v * i0)) & 1) == 0) { break; }
        array[(a >> (a & 31)) & 3] = d;
        break;
      }
      default: {
        u ^= i0;
        { precise uint t = ((a + c) + uniforms[id & 3].w); d ^= t; }
        break;
      }
      case 7: {
        u = (uniforms[uniforms[1].z & 3].w + 2147483647u);
        [branch] if (max(v, uniforms[1].z) >= uniforms[1].z) { break; }
        break;
      }
      case 5: {
        c = (uint(abs(int(d))));
        break;
      }
      case 3: {
        array[a & 3] = (a << (v & 31));
        break;
      }
      }
    } }
  } else {
    c ^= (uint(min(int(uniforms[1].z), int(c))) * 2159065580u);
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int(uint(min(int(a), int(a)))) >= int(id)) { v ^= (u >> (1727961787u & 31)); continue; }
  } }
  { precise uint t = min((v * 3320032388u), 834340200u); d ^= t; }
  [branch] if (((uniforms[1].z ^ (u / (uniforms[2].z | 1))) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((id & c) < (int(id) >= int(d) ? u : b)) { array[uniforms[c & 3].w & 3] = ((firstbitlow(d)) * (b * 255u)); break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = uint(min(int(c), int((countbits(id))))); a += t; }
      } }
    } }
  }
  u ^= (uniforms[u & 3].w & 32u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
