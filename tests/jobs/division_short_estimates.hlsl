// Unsigned quotients and remainders of divisors whose float reciprocal comes out a unit low even after its
// correction: for them the first estimate of the quotient is two below it (4294967287 / 165191049 was 24 for 26).
// The last pairs are plain ones, and a zero divisor, which gives all ones for both.
StructuredBuffer<uint2> source : register(t0);
RWStructuredBuffer<uint2> result : register(u0);

[numthreads(16, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const uint2 pair = source[id];
  result[id] = uint2(pair.x / pair.y, pair.x % pair.y);
}
