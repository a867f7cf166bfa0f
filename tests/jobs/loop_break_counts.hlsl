// Nested loops that lanes leave and continue at different times, the count of steps that a break leaves with kept
// beside the sum in elements of four dwords.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint n = source[id] + 1, steps = 0, sum = 0;
  [loop] while (n != 1) {
    n = n & 1 ? 3 * n + 1 : n >> 1;
    if (++steps == 40) break;
    if (n % 3 == 1) continue;
    [loop] for (uint i = 0; i < (n & 7); ++i) {
      if (source[i] > n) break;
      sum += i * n;
    }
  }
  result[id].xy = uint2(steps, sum);
}
