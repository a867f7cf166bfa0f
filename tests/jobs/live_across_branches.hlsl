// Many per-lane and uniform values, all live across per-lane branches and a nest of loops that lanes leave at
// different times: in few registers both kinds spill inside them.
cbuffer Constants : register(b0) { uint4 k[4]; uint rounds; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const uint4 m = k[0] * k[1] + k[2], n = k[3] ^ (k[1] >> 3), p = m * n + rounds;
  uint4 a = source[id], b = source[id ^ 1], c = source[(id + 7) & 63], d = a ^ b.yzwx, acc = 0;
  [loop] for (uint r = 0; r < rounds + (id & 3); ++r) {
    if ((a.x + r) & 1) {
      acc += a * m + b * n;
      a = a.yzwx + p;
      [loop] for (uint j = 0; j < (c.x & 3) + 1; ++j) {
        c = c * m.wzyx + d;
        if (c.y & 4) break;
        d ^= n.yxwz;
      }
    } else {
      acc ^= c * p + d * m;
      b = b.wxyz + n;
    }
    d = d * 3 + acc + p.zwxy;
  }
  result[id] = acc + a * m + b * n + c * p + d;
}
