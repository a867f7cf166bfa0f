// Values that trade places on every trip round a loop: a pair, a rotation of three, and channels of one vector, some
// of them only on some trips and in some lanes.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const uint seed = source[id];
  uint a = seed, b = id, c = 7, d = seed ^ 0x5A5A;
  uint4 v = uint4(seed, id, seed >> 3, 1);
  [loop] for (uint i = 0; i < (seed & 15) + 2; ++i) {
    const uint t = a;
    a = b;
    b = t + 1;
    if (i & 1) {
      const uint r = c;
      c = d;
      d = a;
      a = r;
      if (seed & 4) continue;
    } else if (i == 9) {
      break;
    }
    v.xy = v.yx;
    [branch] if (v.x & 2) v.zw = v.wz + 1;
  }
  result[id] = uint4(a * 3 + b, c - d, v.x ^ v.z, v.y + v.w);
}
