cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = min(d, (v - id));
  [forcecase] switch ((b & id) & 7) {
  case 0: {
    [branch] if (int((id >= c ? id : c)) < int((d ^ b))) {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (u < (uniforms[3].z - 2365921539u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[array[d & 3] & 3] = uint(max(int(c), int(uint(max(int(c), int(c))))));
      } }
      [branch] if ((((reversebits(d)) ^ (u | 47506396u)) & 1) == 0) {
        array[(countbits(b)) & 3] = (firstbithigh((c << (3870209573u & 31))));
        u ^= v;
        u += min((uniforms[2].z - 964294173u), (reversebits(u)));
        b ^= (int((d | a)) >= int((c ^ id)) ? (d ^ b) : array[b & 3]);
      }
    } else {
      b ^= uint(min(int(d), int((c % (c | 2)))));
    }
    break;
  }
  case 7: {
    { uint t = c; c = d; d = t; }
    b += uint(max(int(uint(min(int(id), int(a)))), int(1436632428u)));
    break;
  }
  }
  d += d;
  { uint old; InterlockedAdd(slots[id], (b | id), old); b ^= old; }
  v = max(uint(min(int(v), int(u))), (firstbitlow(uniforms[3].z)));
  { uint t = c; c = d; d = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
