// Local arrays read and written through every kind of index: constants, a group-uniform index, per-lane indices in
// divergent ifs and in a loop, and two-dword elements. Small arrays become select chains; the large one, indexed per
// lane, stays in memory.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID, uint lane : SV_GroupIndex, uint3 group : SV_GroupID) {
  uint small[6];
  uint2 pairs[5];
  uint big[20];
  [unroll] for (uint n = 0; n < 6; ++n) small[n] = source[(id + n) & 63];
  [unroll] for (uint p = 0; p < 5; ++p) pairs[p] = uint2(source[(id * 3 + p) & 63], p * 7 + id);
  [unroll] for (uint b = 0; b < 20; ++b) big[b] = source[(id * 5 + b) & 63] ^ b;

  big[group.x + 1] += small[2];              // A uniform index.
  uint acc = big[group.x * 3] + small[0];    // Another, with a constant part.
  if (lane & 1) {
    small[lane % 6] = acc;                    // Per-lane, in a divergent if.
    big[(lane * 7) % 20] = small[(lane + 3) % 6];
  } else {
    pairs[lane % 5].y += big[lane % 20];
  }
  [loop] for (uint i = 0; i < (lane & 3) + 1; ++i) {
    uint k = (i + lane) % 5;
    pairs[k].x += small[(k + i) % 6] * 3;
    big[(k * 4 + i) % 20] ^= pairs[(k + 2) % 5].y;
    if (big[k] & 1) break;
  }
  uint sum = acc;
  [loop] for (uint j = 0; j < 20; ++j) sum = sum * 31 + big[j];
  [unroll] for (uint q = 0; q < 5; ++q) sum += pairs[q].x * (q + 1) + pairs[q].y;
  result[id] = sum + small[lane % 6] + small[5];
}
