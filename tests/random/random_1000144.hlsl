cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(id) >= int((-d))) { a += (-(b - id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v = ((uniforms[3].z / (208149429u | 1)) >> (5u & 31));
  d += (reversebits(min(v, 255u)));
  c = (array[u & 3] % ((uint(abs(int(c)))) | 2));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((reversebits(u)) < (int(i0) >= int(v) ? v : v)) {
      c ^= (reversebits(a));
      b = (firstbitlow(max(d, d)));
      [branch] if (int(uint(max(int(u), int(i0)))) >= int(uint(int(u) >> (7u & 31)))) { continue; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (int((i0 | 5u)) >= int(uniforms[u & 3].w)) { b += ((d ^ 4294967295u) ^ 4294967280u); continue; }
        { uint t = b; b = d; d = t; }
        { precise uint t = ((min(0.75, double(int(b))) * (-4294967296.5 - double(int(id)))) <= max((double(float(int(a))) - double(d)), min(double(float(int(a))), double(float(int(a))))) ? id : 1035200994u); d ^= t; }
        b = (uint(int(a) >> (b & 31)) % (65u | 2));
      } }
      [forcecase] switch (i0 & 7) {
      case 1:
      case 3: {
        [branch] if ((v * u) < uniforms[0].z) { break; }
        break;
      }
      case 4: {
        [branch] if (((uniforms[2].z >> (uniforms[2].z & 31)) & 3) != (v & 3)) { d ^= ((c + d) + (id + d)); break; }
        break;
      }
      case 6:
      case 7: {
        { precise uint t = uint(int((0.75 - double(c)))); d = t; }
        break;
      }
      default: {
        c += ((((a ^ id) & 1) == 0 ? i0 : v) & uint(max(int(d), int(id))));
        break;
      }
      }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (max(uniforms[2].z, a) < array[a & 3]) { a += (((c & 3) != (d & 3) ? a : a) >> (max(a, 16u) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    { precise uint t = min((d | d), 2147483647u); d ^= t; }
  } }
  { uint t = c; c = b; b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 28) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedOr(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[35], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 20) % 42];
  result[id] = r;
}
