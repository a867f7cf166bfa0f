cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += (firstbithigh(uniforms[b & 3].w));
  d += (int(min(uniforms[2].z, a)) >= int(array[id & 3]) ? (b + d) : source[c % 42].x);
  [branch] if (int((firstbitlow(c))) < int(max(v, 957204168u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint t = d; d = a; a = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      [branch] if (int(i1) >= int(v)) {
        a = ((d + b) << ((d + b) & 31));
        v += (uniforms[u & 3].w << (uniforms[uniforms[1].z & 3].w & 31));
        [branch] if (int((i0 ^ i0)) < int(uint(max(int(v), int(i0))))) { u += i1; continue; }
        c ^= (id ^ 3602364325u);
      } else {
        d ^= uniforms[(int(b) < int(d) ? c : c) & 3].w;
        u += uniforms[0].z;
        c = c;
      }
      a = c;
      u ^= ((u % (i1 | 2)) + min(uniforms[3].z, u));
    } }
    u = min(uniforms[2].z, (v >= uniforms[0].z ? uniforms[2].z : u));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
