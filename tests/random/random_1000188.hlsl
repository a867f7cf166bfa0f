cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((c ^ a) & 3) != ((a >> (c & 31)) & 3)) {
    [branch] if (int(c) >= int(uint(min(int(a), int(c))))) {
      [branch] if (((int(u) >= int(u) ? uniforms[3].z : u) & 3) != (uniforms[uniforms[0].z & 3].w & 3)) {
        b = (countbits(c));
        u += uint(int((firstbithigh(u))) >> (0u & 31));
      } else {
        a = uint(max(int(max(b, 2058237543u)), int(2056801619u)));
        u ^= ((firstbithigh(v)) ^ (u * v));
      }
      [branch] if (int(uint(min(int(uniforms[3].z), int(uniforms[2].z)))) < int((~v))) {
        d ^= (max(a, 255u) << ((a / (a | 1)) & 31));
      }
      d += ((u - d) - (uniforms[2].z >> (v & 31)));
    }
    u = u;
  }
  [branch] if ((uint(int(uniforms[2].z) >> (b & 31)) & 3) != (uint(int(d) >> (b & 31)) & 3)) {
    array[(c / (c | 1)) & 3] = (~max(d, id));
    [branch] if (int((uniforms[3].z >> (u & 31))) >= int((int(u) < int(u) ? u : u))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c ^= (b / (2147483648u | 1));
        a = (countbits((firstbitlow(uniforms[2].z))));
        [branch] if (int((c * c)) >= int(d)) { a ^= (c << ((d | id) & 31)); continue; }
      } }
    }
  } else {
    [branch] if (int((reversebits(id))) >= int(uniforms[3].z)) { a += d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b = max((c + 344515085u), 1428367100u);
    [branch] if ((min(u, u) & 3) != ((u * 64u) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[(id * id) & 3] = uint(min(int(uniforms[id & 3].w), int((b + 2510973027u))));
      } }
      [branch] if (((uint(min(int(d), int(id))) ^ uniforms[d & 3].w) & 1) == 0) {
        a = id;
        v += (uint(min(int(uniforms[0].z), int(uniforms[0].z))) * uniforms[0].z);
        a += b;
        array[(u < id ? v : v) & 3] = min((a << (u & 31)), 1995027968u);
      } else {
        u += v;
        b += array[d & 3];
      }
      a += (array[u & 3] - uint(max(int(c), int(4294967280u))));
    }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(uniforms[3].z) >= int((b | c))) { continue; }
  } }
  [forcecase] switch (min(d, 4000516015u) & 7) {
  case 5: {
    array[(firstbithigh(c)) & 3] = (firstbitlow(c));
    break;
  }
  case 2: {
    array[array[uniforms[0].z & 3] & 3] = (uniforms[b & 3].w << (c & 31));
    a += ((((d >= d ? u : b) ^ (a / (1740189661u | 1))) & 1) == 0 ? (((c ^ u) & 1) == 0 ? b : a) : (~d));
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
