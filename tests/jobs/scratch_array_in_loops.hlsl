// A local array indexed per lane, so kept in scratch memory, and read and written inside a nest of loops that lanes
// leave at different times.
StructuredBuffer<uint> source : register(t0);
#ifndef RESULT
#define RESULT uint  // the element of the result
#define RESULT_CHANNELS  // the channels of an element that the value fills
#endif
RWStructuredBuffer<RESULT> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint table[8];
  [unroll] for (uint t = 0; t < 8; ++t) table[t] = source[(id + t) & 63];
  uint sum = 0;
  [loop] for (uint i = 0; i < (id & 7) + 2; ++i) {
    [loop] for (uint j = 0; j < (table[i & 7] & 3) + 1; ++j) {
      [loop] for (uint k = 0; k <= (j ^ i) % 3; ++k) {
        table[(i + j + k) & 7] += table[(sum + k) & 7] * 3 + k;
        if ((table[k & 7] & 15) == 5) break;
        sum += table[(i * j + k) & 7];
      }
      if ((sum & 31) == 7) break;
    }
  }
  result[id] RESULT_CHANNELS = sum ^ table[id & 7];
}
