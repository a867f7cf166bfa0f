// A local array that a per-lane index writes, so kept in scratch memory. The first loop reads one element that it never
// writes and writes another; the second adds to a third on every pass. A read at a per-lane index needs them all in
// memory after the loops.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint table[8];
  [unroll] for (uint t = 0; t < 8; ++t) table[t] = source[(id + t) & 63];
  table[id & 7] ^= id;
  uint sum = 0;
  [loop] for (uint i = 0; i < (id & 7) + 3; ++i) {
    sum += table[2] * i + (sum >> 3);
    table[6] ^= sum;
  }
  [loop] for (uint j = 0; j < (id & 3) + 1; ++j) table[5] = table[5] * 3 + sum + j;
  result[id] = sum ^ table[(id + 1) & 7];
}
