cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += (c % (884146303u | 2));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(a) >= int((uint(abs(int(a)))))) { { uint t = a; a = c; c = t; } continue; }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (int(uint(int(b) >> (3690579663u & 31))) >= int((a & 5u))) {
        v ^= (v - 2920655691u);
      } else {
        a = (min(v, b) << (5u & 31));
        [branch] if (uint(max(int(i0), int(c))) < array[a & 3]) { { precise uint t = ((float(int(a)) >= asfloat(uniforms[3].z) ? id : 4161802770u) + min(id, d)); b ^= t; } break; }
        [branch] if (int((firstbithigh(b))) < int(uint(min(int(b), int(id))))) { array[(b & u) & 3] = b; continue; }
      }
    } }
  } }
  c ^= uint(int((uint(abs(int(v))))) >> ((b + b) & 31));
  b += id;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
