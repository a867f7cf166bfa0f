// A local array kept in scratch memory by a per-lane write, then an element stored at a fixed index, which a loop
// reads and writes on every pass, and a per-lane read after the loop.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint table[8];
  [unroll] for (uint t = 0; t < 8; ++t) table[t] = source[(id + t) & 63];
  table[id & 7] ^= id;
  table[5] = source[(id * 3) & 63] + 11;
  [loop] for (uint j = 0; j < (id & 3) + 1; ++j) table[5] = table[5] * 3 + j;
  result[id] = table[(id + 1) & 7];
}
