// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += (v - 1581650731u);
  [forcecase] switch ((v / (uniforms[2].z | 1)) & 7) {
  case 7: {
    d ^= uint(int((u & a)) >> ((((b ^ uniforms[0].z) & 1) == 0 ? b : c) & 31));
    [branch] if (int((uint(abs(int(uniforms[1].z))))) < int((v & uniforms[0].z))) {
      c ^= b;
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if ((d + 3u) >= (((d ^ v) & 1) == 0 ? a : a)) { continue; }
        { uint t = a; a = c; c = t; }
        d += (max(a, 933633343u) << ((((id ^ id) & 1) == 0 ? c : u) & 31));
      } }
      v = (firstbithigh((uniforms[2].z | u)));
      d ^= uint(max(int((reversebits(a))), int(1525895268u)));
    } else {
      { uint t = a; a = c; c = t; }
      v ^= uniforms[2].z;
    }
    break;
  }
  case 6: {
    u += uniforms[3].z;
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    d = uint(int(uint(min(int(d), int(c)))) >> (3730940449u & 31));
  } }
  d ^= d;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
