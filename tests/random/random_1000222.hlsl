// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((int(u) < int(c) ? u : c) >= uint(int(id) >> (32u & 31))) {
      [branch] if ((((i0 | i0) ^ (u >> (uniforms[1].z & 31))) & 1) == 0) { continue; }
    } else {
      [branch] if ((id & 7) < 3) { u ^= (uniforms[v & 3].w % (uint(int(v) >> (i0 & 31)) | 2)); break; }
      [branch] if (c < (d << (id & 31))) { break; }
      d ^= (reversebits((uniforms[1].z * b)));
    }
    [branch] if ((b | id) < (uniforms[3].z | 4090531221u)) { a += c; continue; }
  } }
  a += array[(b | 2331360647u) & 3];
  [branch] if ((uniforms[1].z % (16777215u | 2)) < min(v, v)) {
    [forcecase] switch (uint(int(uniforms[1].z) >> (989501861u & 31)) & 7) {
    case 5: {
      { uint t = b; b = a; a = t; }
      break;
    }
    case 7:
    default: {
      d ^= (countbits((id - b)));
      [branch] if ((~id) < (-c)) {
        v ^= v;
        b += ((c - v) & 2736124793u);
      } else {
        b = ((c << (2172263115u & 31)) - (c ^ c));
        u ^= uint(int((reversebits(v))) >> (uint(int(uniforms[0].z) >> (0u & 31)) & 31));
        u ^= ((v >> (2147483647u & 31)) ^ u);
        a ^= id;
      }
      break;
    }
    case 4: {
      a = uint(max(int((a ^ id)), int(a)));
      array[(a * 2u) & 3] = (d ^ 1u);
      break;
    }
    }
  } else {
    u = min(v, 3793526153u);
    v ^= (uint(int(u) >> (u & 31)) * v);
    array[(v % (id | 2)) & 3] = uint(max(int(d), int((reversebits(b)))));
    u ^= ((uniforms[1].z >= v ? u : uniforms[1].z) + 529356737u);
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [forcecase] switch ((i0 - 31u) & 7) {
    default: {
      c += (max(id, d) + (d + 31u));
      [branch] if ((v & 3) != ((i0 * 4041827248u) & 3)) { break; }
      break;
    }
    case 0: {
      c = max(i0, (v << (c & 31)));
      break;
    }
    case 4: {
      v = i0;
      [branch] if ((countbits(i0)) < uniforms[v & 3].w) { break; }
      break;
    }
    case 2: {
      [branch] if ((v / (1488934341u | 1)) < uint(min(int(v), int(u)))) { u ^= ((((v ^ v) & 1) == 0 ? v : v) | (i0 >= i0 ? uniforms[0].z : i0)); break; }
      d = uint(int((reversebits(id))) >> (uint(min(int(id), int(3103239465u))) & 31));
      break;
    }
    }
    [branch] if ((u / (64u | 1)) < uniforms[0].z) { continue; }
    array[(d - d) & 3] = (reversebits(uniforms[c & 3].w));
    v ^= ((i0 ^ i0) & (u < v ? uniforms[3].z : uniforms[0].z));
  } }
  a ^= (~uint(min(int(a), int(b))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
