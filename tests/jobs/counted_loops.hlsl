// Loops whose trip count the compiler can know, beside one it cannot. Each result is a lane's own sum.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  // Six passes: unrolled whole.
  uint small = 0;
  [loop] for (uint i = 0; i < 6; ++i) small += source[i] * i + id;

  // Sixty-four passes of a longer body: unrolled in part.
  uint wide = id;
  [loop] for (uint j = 0; j < 64; ++j) {
    wide = (wide ^ source[j & 31]) * 3 + j * 7;
    wide ^= wide >> 5;
  }

  // Counts down, and an unsigned bound above the start although the signed one is below it.
  uint down = 0;
  [loop] for (int k = 9; k >= -7; k -= 2) down += uint(k * 5) + id;
  [loop] for (uint m = 0x7FFFFFF0u; m < 0x80000004u; ++m) down += m & id;

  // A float counter, which reaches its bound by repeated addition one step later than by division.
  uint steps = 0;
  [loop] for (float f = 0.0; f < 3.0; f += 0.3) steps += 1 + uint(f * 10.0) * (id & 3);

  // As many passes as the lane's input says: 0, 1 and large among them.
  uint n = source[id];
  uint open = id;
  [loop] for (uint c = 0; c < n; ++c) open = open * 5 + c * 3;

  result[id] = uint4(small, wide, down + steps * 65536, open);
}
