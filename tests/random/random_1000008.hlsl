cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id >> (a & 31)) < (c ^ b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((id & 7) < 4) {
      [branch] if (int(max(id, 4294967295u)) < int(b)) {
        { uint t = c; c = b; b = t; }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c ^= min(uint(min(int(id), int(c))), (d >> (d & 31)));
        [branch] if ((firstbithigh(a)) >= (int(b) < int(b) ? i1 : d)) { continue; }
        u ^= uint(min(int(uint(min(int(v), int(274842588u)))), int((uniforms[3].z + 2348293945u))));
      } }
      [branch] if ((id & 7) < 1) { break; }
      [forcecase] switch (c & 7) {
      case 6:
      case 4: {
        [branch] if (int((b / (uniforms[1].z | 1))) >= int(array[d & 3])) { break; }
        break;
      }
      default:
      case 0: {
        a ^= ((((u & d) ^ uint(max(int(v), int(c)))) & 1) == 0 ? ((id & 7) < 2 ? u : c) : uint(int(id) >> (b & 31)));
        break;
      }
      case 5: {
        c += d;
        break;
      }
      case 3: {
        { uint t = a; a = d; d = t; }
        break;
      }
      }
    } else {
      [branch] if ((firstbitlow(d)) < array[c & 3]) {
        [branch] if (b < d) { b ^= uint(min(int(array[c & 3]), int((uint(abs(int(d))))))); break; }
      } else {
        u ^= uniforms[3].z;
      }
      [branch] if (array[u & 3] >= (b | u)) { v ^= (countbits(i0)); continue; }
    }
  } }
  v += uniforms[2].z;
  array[(int(u) < int(d) ? c : b) & 3] = uint(max(int((firstbithigh(d))), int(255u)));
  [branch] if (int((c - id)) >= int((id % (id | 2)))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((firstbithigh(id)) & 3) != (i0 & 3)) {
        a += i0;
        [branch] if ((u >> (u & 31)) < uint(int(i0) >> (2369341277u & 31))) { break; }
        v += i0;
        d ^= ((c >= c ? b : b) | 2844889963u);
      } else {
        u ^= (((u & 3) != (v & 3) ? u : uniforms[3].z) ^ uniforms[uniforms[2].z & 3].w);
        [branch] if (int((u >> (3409629332u & 31))) < int((u + 1836763059u))) { continue; }
        [branch] if (int((a >> (v & 31))) >= int(uniforms[a & 3].w)) { d = (int((((a ^ d) & 1) == 0 ? b : d)) >= int(uint(min(int(u), int(v)))) ? min(u, a) : (d & id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if ((((b % (a | 2)) ^ (~c)) & 1) == 0) { continue; }
      b ^= min(b, (id % (c | 2)));
    } }
    b ^= (~(uniforms[3].z + id));
  }
  b = uint(max(int((a / (1156757441u | 1))), int(uint(min(int(d), int(31u))))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
