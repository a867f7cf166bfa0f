// Pixels 29 to 37: the mean of the samples of a multisampled source, each read at the fragment that the fragment mask
// names for it, BITS bits a sample with sample 0 lowest. A sample whose number is not below the fragment count has no
// fragment and is not counted; a pixel with none takes fragment 0. The coordinates count texels.
// Variant ResolveFragmentsS2F2: SAMPLES=2 FRAGMENTS=2 BITS=1
// Variant ResolveFragmentsS4F4: SAMPLES=4 FRAGMENTS=4 BITS=2
// Variant ResolveFragmentsS8F8: SAMPLES=8 FRAGMENTS=8 BITS=4
// Variant ResolveFragmentsS4F2: SAMPLES=4 FRAGMENTS=2 BITS=2
// Variant ResolveFragmentsS8F2: SAMPLES=8 FRAGMENTS=2 BITS=2
// Variant ResolveFragmentsS16F2: SAMPLES=16 FRAGMENTS=2 BITS=2
// Variant ResolveFragmentsS8F4: SAMPLES=8 FRAGMENTS=4 BITS=4
// Variant ResolveFragmentsS16F4: SAMPLES=16 FRAGMENTS=4 BITS=4
// Variant ResolveFragmentsS16F8: SAMPLES=16 FRAGMENTS=8 BITS=4
Texture2DMS<float4> fragments : register(t0);
Texture2D<uint2> mask : register(t1);  // the fragment numbers of 64 bits in two words

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  const int2 texel = int2(coord.xy);
  const uint2 numbers = mask.Load(int3(texel, 0));
  float4 sum = 0;
  uint known = 0;
  [unroll] for (uint i = 0; i < SAMPLES; ++i) {
    const uint bit = i * BITS;
    const uint fragment = (bit < 32 ? numbers.x >> bit : numbers.y >> (bit - 32)) & ((1u << BITS) - 1);
    if (fragment < FRAGMENTS) {
      sum += fragments.Load(texel, fragment);
      ++known;
    }
  }
  return known != 0 ? sum / float(known) : fragments.Load(texel, 0);
}
