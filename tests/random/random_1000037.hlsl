cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= (((id & 7) < 2 ? v : d) % (array[v & 3] | 2));
  [branch] if (int((uniforms[2].z + uniforms[3].z)) < int(uniforms[0].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a = uniforms[(d < b ? a : d) & 3].w;
  [branch] if ((((int(u) < int(u) ? uniforms[1].z : uniforms[1].z) ^ (v >> (uniforms[3].z & 31))) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        d ^= (array[d & 3] / (65535u | 1));
        [branch] if ((id & 7) < 5) { d += ((uint(abs(int(id)))) | (b / (c | 1))); break; }
      } }
      [branch] if (int((uniforms[3].z + 2057844628u)) < int(uniforms[1].z)) {
        { precise uint t = (v | 2661178969u); d ^= t; }
        [branch] if ((uint(int(i0) >> (3387255545u & 31)) & 3) != ((i0 % (i0 | 2)) & 3)) { c ^= max((a << (c & 31)), array[c & 3]); continue; }
        { precise uint t = ((id & 7) < 5 ? (c >> (16777215u & 31)) : i0); c ^= t; }
      }
      d = ((int(u) >= int(v) ? a : d) * (b ^ 1085023351u));
      [forcecase] switch ((~a) & 7) {
      case 0: {
        { precise uint t = uint(max(((float(id & 0xFFFF) * 0.25) - float(int(c))), (trunc(float(c))))); b = t; }
        b += b;
        break;
      }
      case 2: {
        { precise uint t = (float(int(d)) >= (float(int(c)) * float(int(b))) ? id : 1745132945u); c += t; }
        break;
      }
      }
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 23) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 34) % 42];
  result[id] = r;
}
