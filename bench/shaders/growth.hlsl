// Arithmetic, branches and loops, as many as ROUNDS says. growth_N.cs.dxbc is this with '#define ROUNDS N' in front.
RWStructuredBuffer<uint4> data : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 x = data[id];
  [unroll] for (uint i = 0; i < ROUNDS; ++i) {
    x = x.yzwx * (2 * i + 3) + (x >> 5);
    [branch] if (x.x & 1) x ^= data[x.y & 63]; else x.zw += i;
    [loop] while (x.w > 1000) x.w >>= 3;
  }
  data[id] = x;
}
