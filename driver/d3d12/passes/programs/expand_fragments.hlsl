// Gives each sample of a pixel its own copy of the fragment that it names, and makes the fragment mask say so.
RWTexture3D<uint4> samples : register(u0);
Texture3D<uint4> fragments : register(t0);
RWTexture2DArray<uint2> newMasks : register(u1);
Texture2DArray<uint> masks : register(t1);

cbuffer Constants : register(b0) {
  uint2 identity;
  uint bitsPerSample;
};

[numthreads(GROUP_X, GROUP_Y, 1)]
void cs(uint2 pixel : SV_DispatchThreadID) {
  uint mask = masks[uint3(pixel, 0)];
  uint4 colors[SAMPLES];
  [unroll] for (uint i = 0; i < SAMPLES; ++i) {
    colors[i] = fragments[uint3(pixel, (mask >> (i * bitsPerSample)) & (SAMPLES - 1))];
  }
  [unroll] for (uint j = 0; j < SAMPLES; ++j) samples[uint3(pixel, j)] = colors[j];
  newMasks[uint3(pixel, 0)] = identity;
}
