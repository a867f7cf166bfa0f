// Counted loops too long to unroll: 37 passes of a long body, and 41 passes that stop on an unsigned test.
StructuredBuffer<uint> source : register(t0);
#ifndef RESULT
#define RESULT uint2  // the element of the result
#define RESULT_CHANNELS  // the channels of an element that the two values fill
#endif
RWStructuredBuffer<RESULT> result : register(u0);

uint Mix(uint x, uint k) {
  x ^= x >> 7; x *= 0x9E3779B1u; x += k;
  x ^= x << 11; x *= 0x85EBCA77u; x ^= x >> 13;
  x += k * 3; x ^= x >> 9; x *= 0xC2B2AE3Du; x ^= x >> 16;
  return x;
}

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint a = id, b = source[id & 31];
  [loop] for (uint i = 0; i < 37; ++i) {
    a = Mix(Mix(a, i), b) ^ Mix(b, a + i);
    b = Mix(b ^ a, i * 7) + Mix(a, b);
    a += Mix(a ^ b, i) * Mix(b, i + 1);
  }
  uint c = b;
  [loop] for (uint j = 100; j != 18; j -= 2) c = Mix(Mix(c, j), a) + Mix(c ^ j, b) * Mix(a, c);
  result[id] RESULT_CHANNELS = uint2(a, c);
}
