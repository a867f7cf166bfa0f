// A local array filled in a loop and read at a per-lane index in a loop that also writes one of its elements at a
// constant index: each iteration reads what the one before wrote, and the element is read again after the loop.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint ring[4];
  [loop] for (uint r = 0; r < 4; ++r) ring[r] = source[(id * 7 + r) & 63];
  uint spin = 0;
  [loop] for (uint k = 0; k < (id & 7); ++k) {
    spin += ring[(id + k) & 3];
    ring[1] = spin ^ k;
  }
  result[id] = spin * 5 ^ (ring[1] << 9);
}
