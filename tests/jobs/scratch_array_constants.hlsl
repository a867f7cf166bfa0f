// A local array filled with constants and read back at constant and per-lane indices, around per-lane writes in a
// divergent if and in loops of per-lane trip counts.
StructuredBuffer<uint> source : register(t0);
#ifndef RESULT
#define RESULT uint  // the element of the result
#define RESULT_CHANNELS  // the channels of an element that the value fills
#endif
RWStructuredBuffer<RESULT> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint table[8] = {3, 1, 4, 1, 5, 9, 2, 6};
  uint pick = source[id] & 7;
  uint first = table[2] + table[5];
  uint lane = table[pick];
  if (id & 1) table[pick] = id;
  uint after = table[2] * 16 + table[pick];
  table[6] = 200 + id;
  uint sixth = table[6];
  [loop] for (uint i = 0; i < (source[id] >> 3) % 5; ++i) table[(pick + i) & 7] += i + table[1];
  uint total = 0;
  [loop] for (uint k = 0; k < 8; ++k) total = total * 3 + table[k];
  result[id] RESULT_CHANNELS = first ^ (lane << 8) ^ (after << 12) ^ (sixth << 20) ^ (total << 4);
}
