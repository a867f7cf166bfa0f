// The pixel programs: a constant colour, the mean of a pixel's samples, or nothing that matters.
#if defined(FILL)
cbuffer Constants : register(b0) {
  float4 color;
};

float4 ps() : SV_Target { return color; }
#elif defined(SAMPLES)
Texture2DMSArray<float4> source : register(t0);

float4 ps(float4 position : SV_Position) : SV_Target {
  float4 sum = 0;
  [unroll] for (uint i = 0; i < SAMPLES; ++i) sum += source.Load(int3(position.xy, 0), i);
  return sum / SAMPLES;
}
#else
float4 ps() : SV_Target { return 0; }
#endif
