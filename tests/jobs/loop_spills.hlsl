// A loop whose rounds each need more registers than small register files hold, around values that it carries: one
// that only the code after it reads, one that each round reads first and sometimes changes, and a uniform one that each
// round and the code after it read.
cbuffer Constants : register(b0) { uint rounds; uint salt; };
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint kept = source[id] * 2654435761u;
  uint carried = source[(id + 7) & 63] ^ salt;
  uint common = salt * 40503u + rounds;
  uint sum = 0;
  [loop] for (uint round = 0; round < rounds; ++round) {
    uint first = carried + common * round;
    uint v[12];
    uint i;
    [unroll] for (i = 0; i < 12; ++i) v[i] = source[(id * 3 + i + round) & 63] * (i + first);
    [unroll] for (i = 0; i < 12; ++i) sum = sum * 31 + (v[i] ^ v[(i + 5) % 12]);
    if ((sum & 3) == 0) carried += common;
  }
  result[id] = uint4(sum, kept, carried, common ^ sum);
}
