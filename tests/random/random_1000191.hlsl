cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = ((c ^ b) % ((v ^ 0u) | 2)); b = t; }
  a ^= (int((b % (1520004499u | 2))) >= int((d / (3522676014u | 1))) ? (d | 4055689536u) : (int(c) >= int(a) ? id : a));
  [branch] if (v < (u + v)) { discard; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    c += (~uint(int(a) >> (a & 31)));
    [branch] if (((max(uniforms[1].z, 3u) ^ (b << (2963518124u & 31))) & 1) == 0) { continue; }
    [branch] if (int((u - c)) < int(uint(min(int(id), int(2294096806u))))) { continue; }
    c += array[d & 3];
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [forcecase] switch (max(c, i0) & 7) {
      case 4:
      case 3: {
        d = array[(b / (2779579037u | 1)) & 3];
        break;
      }
      default: {
        d = ((d / (b | 1)) << (641u & 31));
        { precise uint t = ((b | 16777215u) - (c < id ? b : a)); b = t; }
        break;
      }
      case 0:
      case 1:
      case 7: {
        c = b;
        break;
      }
      }
      [branch] if (array[b & 3] < max(a, d)) {
        array[b & 3] = ((countbits(a)) >> (uint(max(int(c), int(d))) & 31));
        [branch] if ((a / (777431449u | 1)) >= (b % (3554742729u | 2))) { continue; }
        u += (i1 | (u << (65535u & 31)));
        c += b;
      } else {
        d = (id % ((int(id) >= int(c) ? uniforms[2].z : uniforms[1].z) | 2));
        c ^= max(min(d, 2147483648u), 4294967280u);
        c = array[(int(d) < int(v) ? c : b) & 3];
      }
    } }
    { precise uint t = (~c); d += t; }
    [branch] if ((u / (2147483648u | 1)) >= (v >> (u & 31))) {
      a ^= uint(int((int(a) >= int(b) ? d : i0)) >> (1399959574u & 31));
    } else {
      [branch] if ((((id * uniforms[0].z) ^ u) & 1) == 0) {
        u ^= (uint(min(int(u), int(u))) + i0);
      }
      [branch] if (int(v) >= int((a ^ 0u))) { a = uniforms[3].z; continue; }
      [branch] if (uint(int(b) >> (1004562346u & 31)) < d) { b ^= id; continue; }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (max(d, id) < (reversebits(c))) { continue; }
    [branch] if (int(((i0 & 3) != (id & 3) ? a : d)) >= int(min(d, 2295474710u))) { { precise uint t = uint(int((a >> (d & 31))) >> (a & 31)); c = t; } discard; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (i0 >= i1) {
        { precise uint t = (uint(min(int(id), int(14783879u))) >= (int(c) < int(d) ? id : a) ? array[b & 3] : max(id, d)); c += t; }
      } else {
        { uint t = a; a = b; b = t; }
      }
      [branch] if (int(array[u & 3]) >= int((u % (a | 2)))) { break; }
      [branch] if (min(c, 3812618762u) < (firstbitlow(d))) { continue; }
      [branch] if (((uint(min(int(c), int(a))) ^ min(id, u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
