// Pixels 27 and 28: a conversion into a packed layout, whose element holds Y0, U, Y1 and V of two pixels (or Y, U and
// V of one, where the quarter is 0): the luma of the pixels a quarter of an element to either side of its centre, kept
// within the centres of the first and the last texel of the source rectangle, and the chroma at its centre. The luma
// view holds Y in red; the chroma view of two planes and of the packed layouts holds U in red and V in blue, and three
// planes hold U and V in views of their own. Each channel of the element takes the one of Y0, U, Y1 and V that its
// row of the order picks, in the target's order of them, plus the fill.
// Variant ConvertThreePlanesToPacked: THREE_PLANES=1
// Variant ConvertToPacked: THREE_PLANES=0
Texture2D<float4> luma : register(t0);
Texture2D<float4> chroma : register(t1);
#if THREE_PLANES
Texture2D<float4> chromaV : register(t2);
#endif
SamplerState filter : register(s0);
cbuffer Pixel : register(b0) {
  float4 quarter;  // of an element, in the source's coordinates
  float4 first;    // the centre of the source rectangle's first texel
  float4 last;     // and of its last
  float4 order[4];  // by channel, over Y0, U, Y1 and V
  float4 fill;
};

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  const float2 step = float2(quarter.x, 0);
  const float y0 = luma.SampleLevel(filter, clamp(coord.xy - step, first.xy, last.xy), 0).r;
  const float y1 = luma.SampleLevel(filter, clamp(coord.xy + step, first.xy, last.xy), 0).r;
  const float4 c = chroma.SampleLevel(filter, coord.xy, 0);
#if THREE_PLANES
  const float v = chromaV.SampleLevel(filter, coord.xy, 0).r;
#else
  const float v = c.b;
#endif
  const float4 element = float4(y0, c.r, y1, v);
  return float4(dot(order[0], element), dot(order[1], element), dot(order[2], element), dot(order[3], element)) + fill;
}
