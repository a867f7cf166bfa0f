// Local arrays indexed by the counters of loops with a constant trip count and by constants, read and written in a
// loop of a per-lane trip count; one of them is also read at a per-lane index.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint acc[4];
  [loop] for (uint t = 0; t < 4; ++t) acc[t] = source[(id + t) & 63];
  [loop] for (uint i = 0; i < (id & 7); ++i) {
    acc[0] += acc[1];
    acc[1] ^= acc[2] * 3;
    acc[2] = acc[3] + i;
    acc[3] = acc[0] >> 1;
  }
  uint sum = 0;
  [loop] for (uint j = 0; j < 4; ++j) sum = sum * 33 + acc[j];

  uint mix[6];
  [loop] for (uint m = 0; m < 6; ++m) mix[m] = source[(id * 3 + m) & 63] ^ m;
  mix[2] += mix[4];
  if (id & 2) mix[5] = sum;
  result[id] = sum ^ mix[1] ^ (mix[2] << 3) ^ mix[source[id] % 6] ^ (mix[5] << 7);
}
