// A raw view written and read at 8-byte steps: a store of two dwords and one of the second dword alone, loads of the
// dwords just stored, both and the second alone, and a store of what they read past the first four dwords. `step` is
// 1 and `none` 0, which the HLSL compiler cannot know: it keeps every store and load.
RWByteAddressBuffer result : register(u0);
cbuffer Shape : register(b0) { uint step, none, seed, mix; };

[numthreads(16, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const uint a = id * 0x9E3779B9u + seed;
  result.Store2(id * 8, uint2(a, a * 3 + mix));
  result.Store(id * step * 8 + 4, a ^ mix);
  const uint2 back = result.Load2(id * 8 + none);
  const uint second = result.Load(id * 8 + 4 + 2 * none);
  result.Store2(id * 8 + 128, uint2(back.y + second * 5, back.x - id));
}
