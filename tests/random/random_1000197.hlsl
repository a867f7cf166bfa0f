cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += c;
  [branch] if ((d >> (a & 31)) < a) {
    u += uint(int((reversebits(uniforms[0].z))) >> (uniforms[u & 3].w & 31));
    [branch] if ((uint(int(a) >> (id & 31)) & 3) != (max(d, d) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        d = min(array[d & 3], (d & 472125273u));
        u ^= (u - 5u);
        u += ((u | v) << (4153517863u & 31));
      } }
      [forcecase] switch ((uniforms[0].z >> (c & 31)) & 7) {
      case 7: {
        c ^= c;
        v += uniforms[((u & 3) != (v & 3) ? v : u) & 3].w;
        break;
      }
      case 6: {
        array[uint(max(int(a), int(d))) & 3] = (array[c & 3] >> ((reversebits(b)) & 31));
        v += ((u | uniforms[1].z) + 3605161041u);
        break;
      }
      case 2:
      case 5: {
        b ^= ((a & c) & (reversebits(d)));
        { uint t = d; d = b; b = t; }
        break;
      }
      case 0: {
        u ^= (reversebits((uniforms[1].z | v)));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        c = c;
        [branch] if (int((firstbitlow(u))) >= int((~u))) { { uint t = a; a = d; d = t; } break; }
        array[(d / (id | 1)) & 3] = ((reversebits(id)) < max(a, 4031567668u) ? (id - 2711381351u) : (uint(abs(int(id)))));
        d ^= (int(d) >= int(b) ? (b - u) : min(i0, b));
      } }
      u += (-(v >> (uniforms[3].z & 31)));
    }
    c ^= u;
    { uint t = b; b = a; a = t; }
  }
  u = uint(int(uint(min(int(v), int(v)))) >> ((int(v) >= int(v) ? v : uniforms[1].z) & 31));
  a = ((b / (d | 1)) & b);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
