cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= uint(max(int(b), int((a - 4294967280u))));
  c += a;
  [branch] if (array[uniforms[3].z & 3] >= a) {
    a ^= (id - b);
    u = uint(int((uint(abs(int(uniforms[3].z))))) >> ((uniforms[2].z % (u | 2)) & 31));
    u ^= uniforms[(uniforms[1].z >> (uniforms[1].z & 31)) & 3].w;
    v = v;
  } else {
    array[array[id & 3] & 3] = (d >> (a & 31));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((uniforms[v & 3].w & 3) != (u & 3)) {
        [branch] if ((((id ^ 1612056407u) ^ a) & 1) == 0) { continue; }
        { uint t = b; b = d; d = t; }
        d = (uint(int(d) >> (d & 31)) << (65535u & 31));
        [branch] if ((u % (uniforms[3].z | 2)) >= (i0 + 3731869730u)) { array[a & 3] = ((u * d) * (((c ^ c) & 1) == 0 ? d : id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        a ^= min(id, (firstbithigh(a)));
        c += id;
        [branch] if ((a + b) >= (id ^ 64u)) { a += array[uint(min(int(b), int(b))) & 3]; continue; }
        array[uint(min(int(c), int(4294967280u))) & 3] = array[uint(max(int(id), int(i0))) & 3];
      }
      b ^= (d >> (2500682628u & 31));
    } }
    [forcecase] switch ((-c) & 7) {
    case 3:
    case 4: {
      u += uniforms[(u & v) & 3].w;
      d = (array[id & 3] + d);
      break;
    }
    case 2:
    default: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += min((c / (b | 1)), 16777215u);
        u += min(uniforms[0].z, (i0 | i0));
        b += (c ^ 1145806866u);
        v ^= uint(int(min(u, v)) >> ((v / (uniforms[1].z | 1)) & 31));
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((firstbithigh(d)) >= (b - 1527436678u)) { a += min(uniforms[u & 3].w, (c - a)); discard; }
        [branch] if (((a << (350418638u & 31)) & 3) != ((int(c) < int(uniforms[1].z) ? a : a) & 3)) { v += ((uniforms[3].z * 255u) % ((v - i0) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= c;
      } }
      break;
    }
    case 1: {
      a = (((id & 3) != (a & 3) ? a : b) * ((id & 3) != (a & 3) ? c : b));
      [branch] if (int(b) < int(d)) {
        u = (uint(max(int(v), int(uniforms[2].z))) >> (2943968504u & 31));
        { uint t = a; a = c; c = t; }
      } else {
        v ^= uniforms[1].z;
        d = uint(min(int(uint(int(v) >> (2147483648u & 31))), int((c + a))));
        u ^= ((countbits(u)) >> (3504851998u & 31));
      }
      break;
    }
    case 6: {
      { uint t = a; a = b; b = t; }
      array[b & 3] = array[(reversebits(d)) & 3];
      break;
    }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    a += (firstbithigh((a >> (162341141u & 31))));
    [branch] if (int(array[id & 3]) < int(array[b & 3])) { u += (i0 >> (min(uniforms[2].z, v) & 31)); break; }
  } }
  [branch] if (int((uint(abs(int(a))))) < int(uint(max(int(d), int(697633243u))))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      a ^= min(uint(min(int(b), int(c))), (~c));
      [branch] if ((((d & id) ^ (id >= d ? a : b)) & 1) == 0) { { uint t = c; c = d; d = t; } continue; }
    } }
  } else {
    d = (-array[uniforms[2].z & 3]);
    u += ((((uniforms[0].z ^ u) & 1) == 0 ? u : v) / (u | 1));
    [branch] if (int(a) < int((-b))) {
      c ^= a;
      b += (-array[d & 3]);
    }
  }
  d = ((((a * b) ^ (uniforms[2].z & d)) & 1) == 0 ? (a + 3208030461u) : id);
  [branch] if ((int(c) < int(id) ? d : uniforms[2].z) < uint(int(a) >> (b & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
