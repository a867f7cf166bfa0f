// A structured view of two-dword elements: a store of two channels and one of the second channel alone, loads of the
// element just stored, whole and its second dword alone, and a store of what they read past the first four dwords.
// `step` is 1 and `none` 0, which the HLSL compiler cannot know: it keeps every store and load.
RWStructuredBuffer<uint2> result : register(u0);
cbuffer Shape : register(b0) { uint step, none, seed, mix; };

[numthreads(16, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const uint a = id * 0x9E3779B9u + seed;
  result[id] = uint2(a, a * 3 + mix);
  result[id * step].y = a ^ mix;
  const uint2 back = result[id + none];
  const uint second = result[id + 2 * none].y;
  result[id + 16] = uint2(back.y + second * 5, back.x - id);
}
