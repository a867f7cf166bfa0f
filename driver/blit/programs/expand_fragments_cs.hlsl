// Compute 6, 7 and 8: a fragment mask of FRAGMENTS fragments expanded in place. Each of the first FRAGMENTS samples of
// a pixel takes the colour of the fragment that the mask names for it; a sample named to no fragment keeps its own. The
// multisampled surface is bound as a volume whose slices are its samples.
// Variant ExpandFragments2Cs: FRAGMENTS=2
// Variant ExpandFragments4Cs: FRAGMENTS=4
// Variant ExpandFragments8Cs: FRAGMENTS=8
RWTexture3D<float4> samples : register(u0);
RWTexture2D<uint> mask : register(u1);  // of more than eight samples, the numbers of the first eight
cbuffer Compute : register(b0) {
  uint bits;  // of each sample's number
};

[numthreads(8, 8, 1)] void cs(uint2 id : SV_DispatchThreadID) {
  const uint numbers = mask[id];
  float4 fragments[FRAGMENTS];
  [unroll] for (uint f = 0; f < FRAGMENTS; ++f) fragments[f] = samples[uint3(id, f)];
  [unroll] for (uint s = 0; s < FRAGMENTS; ++s) {
    const uint fragment = numbers >> (s * bits) & ((1u << bits) - 1);
    float4 colour = fragments[0];
    [unroll] for (uint k = 1; k < FRAGMENTS; ++k) colour = fragment == k ? fragments[k] : colour;
    if (fragment < FRAGMENTS) samples[uint3(id, s)] = colour;
  }
}
