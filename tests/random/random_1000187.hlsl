cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= (array[u & 3] >> (b & 31));
  [branch] if (int((uniforms[1].z >= d ? d : a)) < int((((a ^ d) & 1) == 0 ? d : b))) { v = (firstbitlow((u * 5u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int((b * 1348975823u)) < int(min(c, 4147032950u))) {
      [branch] if (int(min(d, u)) >= int(v)) { discard; }
      [branch] if (((i0 & 3) != (c & 3) ? c : id) >= max(c, c)) {
        v ^= uniforms[(u & uniforms[1].z) & 3].w;
        d = (c << (0u & 31));
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v += ((int(uniforms[2].z) >= int(uniforms[3].z) ? i1 : i1) - 342201026u);
        u = uint(max(int((firstbithigh(i0))), int((v | 4294967295u))));
        [branch] if ((max(b, c) & 3) != ((d ^ u) & 3)) { continue; }
        u += (i0 ^ (uniforms[3].z & i0));
      } }
    }
    [branch] if (max(c, 3666628889u) >= ((id & 7) < 5 ? a : b)) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v = (countbits((v & u)));
        [branch] if ((u << (3813939398u & 31)) >= uint(min(int(u), int(3700964213u)))) { continue; }
        { uint t = d; d = b; b = t; }
      } }
      [forcecase] switch ((a >> (d & 31)) & 7) {
      case 7: {
        [branch] if (int((u + i0)) >= int((i0 | i0))) { array[(firstbitlow(id)) & 3] = uint(max(int(uniforms[c & 3].w), int((d - id)))); break; }
        array[(-a) & 3] = max(id, (c ^ uniforms[0].z));
        break;
      }
      case 5: {
        array[uniforms[id & 3].w & 3] = (uint(min(int(c), int(4190198916u))) & (d ^ 5u));
        [branch] if (int(array[d & 3]) >= int(array[id & 3])) { d += min(c, (~id)); discard; }
        break;
      }
      case 4: {
        [branch] if (int(uniforms[i0 & 3].w) >= int((reversebits(i0)))) { break; }
        break;
      }
      case 3: {
        u += (((uniforms[u & 3].w ^ (u & u)) & 1) == 0 ? min(u, 2291386558u) : (v % (1354709957u | 2)));
        break;
      }
      }
      [branch] if ((((v % (uniforms[1].z | 2)) ^ min(i0, uniforms[2].z)) & 1) == 0) { v += uint(min(int(u), int(v))); continue; }
      [branch] if ((id & 7) < 3) { a += (int((b + 0u)) < int((int(i0) >= int(u) ? d : d)) ? uint(min(int(b), int(16777215u))) : (i0 >> (3836951844u & 31))); break; }
    } else {
      a += uint(int(max(c, b)) >> (0u & 31));
      [branch] if (int(max(a, b)) >= int(uint(min(int(b), int(id))))) { u = (int(((i0 & 3) != (v & 3) ? v : v)) < int(u) ? uniforms[i0 & 3].w : (u * 2147483648u)); continue; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a += max(max(b, b), 5u);
        array[(id ^ c) & 3] = (array[d & 3] < id ? b : (v + i1));
        array[(i0 * 247365489u) & 3] = (d << (1u & 31));
        array[(a - b) & 3] = ((a % (2530976718u | 2)) % (65u | 2));
      } }
    }
    d = (((id & 7) < 5 ? b : v) < (a + b) ? id : uniforms[b & 3].w);
  } }
  { uint t = d; d = a; a = t; }
  c ^= (int((b << (3097421393u & 31))) < int(max(d, id)) ? a : (a >= b ? a : u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
