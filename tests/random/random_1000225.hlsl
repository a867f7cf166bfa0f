cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += a;
  array[(~d) & 3] = (~(reversebits(b)));
  [branch] if (max(v, uniforms[2].z) >= (uniforms[3].z | u)) {
    b += (uint(abs(int((int(b) >= int(c) ? uniforms[0].z : b)))));
    v += u;
    [branch] if (int((countbits(uniforms[3].z))) < int((uniforms[0].z % (4169808267u | 2)))) { b = max(uniforms[d & 3].w, a); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    [branch] if (typed[uniforms[2].z & 63] >= uniforms[3].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u = min((uniforms[2].z ^ u), uniforms[v & 3].w);
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      b ^= (a >> (1733579622u & 31));
    } }
    v += (uint(max(int(v), int(u))) / (uniforms[u & 3].w | 1));
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    c ^= id;
    v ^= v;
    [branch] if (b < (reversebits(b))) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((((c ^ 1925662218u) ^ b) & 1) == 0) { c ^= (a * 65535u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int(uniforms[i1 & 3].w) < int((-i1))) { v ^= (firstbithigh(u)); continue; }
      } }
      b += array[(a * 4294967280u) & 3];
      [branch] if (int((uniforms[0].z | u)) < int(v)) { break; }
    }
  } }
  [branch] if (u >= id) { { uint t = b; b = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((max(u, 190031679u) & 3) != ((uniforms[2].z + 5u) & 3)) {
    [branch] if ((uint(int(v) >> (uniforms[1].z & 31)) & 3) != ((uniforms[1].z + u) & 3)) {
      [forcecase] switch (uniforms[1].z & 7) {
      case 5: {
        b = b;
        break;
      }
      case 4: {
        b = b;
        break;
      }
      case 0: {
        a = uint(int(((id & 7) < 2 ? v : c)) >> (1412886563u & 31));
        d ^= id;
        break;
      }
      case 6: {
        v += uint(min(int((countbits(u))), int(uint(min(int(u), int(3967051328u))))));
        c += (uint(int(c) >> (c & 31)) << (((id & 7) < 3 ? id : b) & 31));
        break;
      }
      }
      { uint t = b; b = a; a = t; }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        d ^= (~(-d));
        array[a & 3] = (d << (2u & 31));
        a += uint(int((a + b)) >> ((int(c) < int(c) ? u : d) & 31));
        u = (u >> (uint(int(u) >> (u & 31)) & 31));
      } }
      u += (u % (2020098196u | 2));
    }
  } else {
    b += ((id >> (a & 31)) >= (firstbitlow(d)) ? (reversebits(c)) : (int(a) >= int(uniforms[3].z) ? c : id));
    [branch] if (int((a & d)) < int(source[id % 42].x)) {
      c += (uniforms[b & 3].w & c);
      array[uint(min(int(d), int(d))) & 3] = array[a & 3];
    }
  }
  [branch] if (v >= (~uniforms[3].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
