// Pixels 25 and 26: a copy from video into RGB. Each row of the constants weighs Y, U and V for one channel, and its
// fourth word is what the row adds for the offsets at which the codes of black and of grey lie. The luma view holds Y
// in red; the chroma view of two planes and of the packed layouts holds U in red and V in blue, and three planes hold
// U and V in views of their own.
// Variant CopyFromThreePlanes: THREE_PLANES=1
// Variant CopyFromVideo: THREE_PLANES=0
Texture2D<float4> luma : register(t0);
Texture2D<float4> chroma : register(t1);
#if THREE_PLANES
Texture2D<float4> chromaV : register(t2);
#endif
SamplerState filter : register(s0);
cbuffer Pixel : register(b0) { float4 rows[3]; };

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  const float4 c = chroma.SampleLevel(filter, coord.xy, 0);
#if THREE_PLANES
  const float v = chromaV.SampleLevel(filter, coord.xy, 0).r;
#else
  const float v = c.b;
#endif
  const float3 yuv = float3(luma.SampleLevel(filter, coord.xy, 0).r, c.r, v);
  return float4(dot(rows[0].xyz, yuv) + rows[0].w, dot(rows[1].xyz, yuv) + rows[1].w,
                dot(rows[2].xyz, yuv) + rows[2].w, 1);
}
