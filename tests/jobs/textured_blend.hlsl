// Three overlapping triangles of a texture, each with its own opacity, blended in order over a target of zeros.
// textured_blend_depth.json gives each its own depth and tests it against a depth target cleared to 1: the second lies
// in front of the first and is blended over it, the third lies behind both and shows only where neither drew.
Texture2D<float4> image : register(t0);
SamplerState pointClamp : register(s0);
struct Varyings { float4 position : SV_Position; float2 uv : TEXCOORD; float opacity : OPACITY; };

Varyings vs(float3 position : POSITION, float2 uv : TEXCOORD, float opacity : OPACITY) {
  Varyings result = {float4(position, 1), uv, opacity};
  return result;
}

float4 ps(Varyings varyings) : SV_Target {
  return float4(image.Sample(pointClamp, varyings.uv).rgb, varyings.opacity);
}
