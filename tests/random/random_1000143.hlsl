cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (array[c & 3] >= (u | 2u)) {
    c += d;
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    b ^= (uniforms[c & 3].w * array[b & 3]);
  } }
  array[(a | 31u) & 3] = uint(max(int((id / (d | 1))), int((id | 2268180243u))));
  u ^= (countbits((uniforms[1].z - 1124931789u)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((b & 3) != ((c * 4294967295u) & 3)) {
      v = min(v, i0);
      [branch] if ((d - 887631428u) < array[id & 3]) {
        [branch] if (int(uint(min(int(v), int(600700366u)))) >= int((-i0))) { discard; }
        c ^= (d + uint(min(int(b), int(595104134u))));
        [branch] if (int(i0) >= int(uint(min(int(i0), int(1u))))) { continue; }
      } else {
        array[(d - c) & 3] = uniforms[max(uniforms[0].z, 1973263483u) & 3].w;
        u = (-(u - 2735070165u));
        [branch] if ((id & 7) < 1) { break; }
      }
    } else {
      [branch] if (((d < c ? d : v) & 3) != ((countbits(u)) & 3)) { continue; }
      [forcecase] switch (id & 7) {
      case 7: {
        [branch] if (((i0 ^ (-i0)) & 1) == 0) { break; }
        break;
      }
      default: {
        b = ((a >> (b & 31)) < (reversebits(c)) ? (firstbitlow(d)) : b);
        array[(firstbitlow(c)) & 3] = min(a, min(v, v));
        break;
      }
      case 6: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 1: {
        [branch] if (int(id) < int((c / (1758860817u | 1)))) { discard; }
        break;
      }
      }
    }
  } }
  [branch] if ((id >> (b & 31)) < (uint(abs(int(c))))) {
    [branch] if ((a | d) < a) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u = (v * v);
        v += (i0 ^ 5u);
        v += (reversebits(uint(int(i0) >> (3161464088u & 31))));
        b ^= c;
      } }
    }
    [branch] if (int((countbits(d))) >= int(array[v & 3])) { d += array[(firstbithigh(id)) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (((b ^ 3u) & 3) != (uniforms[c & 3].w & 3)) {
      [branch] if ((uint(abs(int(u)))) >= id) { array[(c ^ 31u) & 3] = uint(max(int(array[c & 3]), int(641u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u = (reversebits(max(v, uniforms[0].z)));
      } }
      d = (a << (((id & 7) < 2 ? id : a) & 31));
    } else {
      [branch] if ((id & 7) < 6) { a ^= (int(uint(max(int(v), int(uniforms[3].z)))) < int(array[d & 3]) ? (int(b) < int(b) ? v : id) : (b * b)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(a) >= int((countbits(d)))) {
        v ^= (firstbitlow((u & v)));
        u += uint(min(int((u - u)), int((uniforms[3].z & v))));
        u = uniforms[2].z;
        d += ((id & 7) < 3 ? (b % (455313889u | 2)) : max(v, id));
      } else {
        c ^= ((uniforms[2].z & a) & (firstbithigh(d)));
      }
    }
    array[uniforms[u & 3].w & 3] = ((uniforms[0].z << (2676210335u & 31)) + (c << (3412542653u & 31)));
  } else {
    a ^= (uint(min(int(b), int(a))) / ((id ^ b) | 1));
  }
  v ^= u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
