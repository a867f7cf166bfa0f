// Loops that run from a value read at run time to that value plus a constant. Where the sum wraps past the top of
// its range, an ordered test lets no pass through; a test for inequality still counts the passes between the two.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const uint s = source[id & 15];
  uint below = 0, signedBelow = 0, apart = 0;
  [loop] for (uint i = s; i < s + 5; ++i) below += i * 3 + 1;
  [loop] for (int j = int(s); j < int(s) + 6; ++j) signedBelow += uint(j) ^ 0x55u;
  [loop] for (uint k = s; k != s + 7; ++k) apart += k + 2;
  result[id] = uint4(below, signedBelow, apart, s);
}
