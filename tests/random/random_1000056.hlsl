// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = ((a & 5u) | 2147483648u);
  d = (d | 7u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((uint(min(int(u), int(4294967295u))) & 3) != ((v >> (i0 & 31)) & 3)) {
      [branch] if ((id & 7) < 2) {
        { precise uint t = uint(max(int(c), int(4294967280u))); a = t; }
        { precise uint t = (((float(u) + asfloat(id)) * (float(int(a)) - float(i0))) < ((floor(float(b))) * max(1e30, -1.0) + (abs(float(int(d))))) ? d : 65535u); b ^= t; }
        d ^= d;
        array[(c & 3u) & 3] = uint(max(int((~v)), int((((id ^ id) & 1) == 0 ? d : a))));
      } else {
        [branch] if ((id | c) >= a) { b += ((b | c) << (1509127404u & 31)); continue; }
      }
      [branch] if (id < uniforms[id & 3].w) { array[id & 3] = (int((d / (c | 1))) >= int(min(c, i0)) ? uint(int(d) >> (1582859362u & 31)) : (reversebits(d))); break; }
      [branch] if (((u + 3u) & 3) != ((u - uniforms[1].z) & 3)) { continue; }
      array[(c & 1u) & 3] = (countbits((id + 1u)));
    }
    d += (int((id & 2147483648u)) >= int(uint(max(int(d), int(65u)))) ? (a < i0 ? a : d) : (countbits(a)));
    a = a;
  } }
  d += ((b * a) << ((v + 4237499473u) & 31));
  d += array[(-uniforms[0].z) & 3];
  { precise uint t = (max(max(3.25, float(c)), (trunc(1e-3))) == (saturate(float(a))) ? b : 2u); b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
