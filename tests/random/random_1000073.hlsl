cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((c ^ d) & 1) == 0) {
    [branch] if ((uniforms[3].z - 16u) >= (v / (u | 1))) {
      { uint t = b; b = c; c = t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c += (((d & 3) != (c & 3) ? id : a) / (b | 1));
        c += ((a - a) + 1756343708u);
        array[(c % (c | 2)) & 3] = uint(min(int((a | 4294967295u)), int(2u)));
      } }
      { precise uint t = (a - (d % (2147483648u | 2))); a ^= t; }
      d ^= (firstbithigh((b & d)));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d ^= ((b - b) - (~b));
      } }
    }
    array[(uniforms[1].z | a) & 3] = (min(c, 1292856362u) | 4008165690u);
    a += (firstbithigh(c));
    a = max((b ^ d), 65535u);
  } else {
    d ^= (((b - 3084531502u) & 3) != (array[a & 3] & 3) ? array[id & 3] : d);
    array[max(d, u) & 3] = uint(int(uniforms[d & 3].w) >> (3392837996u & 31));
    c ^= uint(max(int((u / (a | 1))), int(uniforms[c & 3].w)));
    a += array[(b >> (d & 31)) & 3];
  }
  { uint old; InterlockedAdd(slots[id], max(b, a), old); a ^= old; }
  [branch] if (int((b & c)) < int(uint(int(a) >> (d & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b ^= uint(min(int((id + 7u)), int((d % (4294967280u | 2)))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
