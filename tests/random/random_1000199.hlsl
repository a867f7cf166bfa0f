// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (max(d, b) & 7) {
  case 4: {
    u = ((uniforms[2].z / (uniforms[0].z | 1)) + 2u);
    break;
  }
  case 1: {
    [branch] if (int(u) < int((id ^ 65535u))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((i0 & a) >= c) { continue; }
        u = uniforms[uint(max(int(i0), int(u))) & 3].w;
      } }
      array[(v ^ a) & 3] = (id ^ 1777949317u);
      [branch] if (((uint(max(int(d), int(id))) ^ (c | c)) & 1) == 0) {
        d ^= b;
        u += uniforms[(uint(abs(int(uniforms[2].z)))) & 3].w;
        b += ((a | 1963605666u) + b);
        u = uniforms[3].z;
      } else {
        d += (max(c, 1448136248u) >> (987429555u & 31));
        c += (array[d & 3] & max(uniforms[3].z, c));
        u += (((uniforms[3].z + 1762518u) & 3) != ((v - v) & 3) ? (uniforms[3].z << (2569855813u & 31)) : (((v ^ v) & 1) == 0 ? u : v));
        c = (countbits(uint(max(int(d), int(uniforms[2].z)))));
      }
      b += d;
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((id & 7) < 6) { continue; }
      } }
      u = uint(min(int((uniforms[0].z >> (2239355815u & 31))), int((v / (v | 1)))));
    }
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v ^= uniforms[0].z;
      } }
      a ^= (id << (3214544891u & 31));
      d ^= (reversebits(id));
    } }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    array[(id * d) & 3] = (reversebits((a << (d & 31))));
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if ((((i0 % (i1 | 2)) ^ v) & 1) == 0) {
        [branch] if (((uint(abs(int(uniforms[0].z)))) & 3) != ((u >= v ? u : u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        d = b;
        a = (reversebits((((c ^ b) & 1) == 0 ? b : c)));
        b = ((id - 5u) + id);
      }
      [branch] if (int((-i0)) < int((-i1))) { continue; }
      [forcecase] switch (id & 7) {
      case 3: {
        c = ((a >> (id & 31)) >= (c / (2294447189u | 1)) ? (b << (id & 31)) : c);
        break;
      }
      case 4: {
        a = (id / ((int(d) < int(c) ? a : id) | 1));
        break;
      }
      case 6: {
        [branch] if ((u % (b | 2)) >= b) { break; }
        break;
      }
      case 2: {
        [branch] if (((uniforms[2].z & 929369387u) & 3) != (array[d & 3] & 3)) { d = (uint(int(c) >> (v & 31)) % ((b << (7u & 31)) | 2)); break; }
        { uint t = b; b = a; a = t; }
        break;
      }
      case 1: {
        array[(int(c) >= int(b) ? d : a) & 3] = uint(int(uint(int(a) >> (b & 31))) >> ((id & d) & 31));
        a = a;
        break;
      }
      }
    } }
    [branch] if ((firstbithigh(a)) >= v) { a += ((id ^ id) / (1772425883u | 1)); continue; }
  } }
  u = min(uniforms[1].z, (v / (64u | 1)));
  u += (uniforms[uniforms[2].z & 3].w & (firstbitlow(u)));
  [branch] if ((u - v) >= uint(max(int(uniforms[3].z), int(16777215u)))) { u += uniforms[uint(int(u) >> (16777215u & 31)) & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int((u << (v & 31))) >= int((uniforms[2].z - 0u))) {
    d ^= (id * a);
    a += ((uint(abs(int(uniforms[2].z)))) ^ ((c & 3) != (d & 3) ? c : d));
    u = ((v * uniforms[3].z) % ((v - u) | 2));
  } else {
    b = b;
    [branch] if ((u / (1442825041u | 1)) < (uniforms[3].z >= v ? v : uniforms[0].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
