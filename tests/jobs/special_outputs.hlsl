// The inputs and outputs that share a register or an export, and inputs evaluated away from the pixel's centre.
struct Varyings {
  float4 position : SV_Position;
  float2 smooth : A;
  noperspective float2 straight : B;
  float4 table[2] : T;
  float2 clip : SV_ClipDistance;
  uint layer : SV_RenderTargetArrayIndex;
  uint viewport : SV_ViewportArrayIndex;
};

Varyings vs(uint id : SV_VertexID) {
  Varyings v = (Varyings)id;
  v.layer = v.viewport = 0;
  return v;
}

float4 ps(Varyings v, uint primitive : SV_PrimitiveID, uint sample_ : SV_SampleIndex, bool isFront : SV_IsFrontFace,
          uint covered : SV_Coverage, out float depth : SV_DepthLessEqual, out uint coverage : SV_Coverage,
          out uint stencil : SV_StencilRef) : SV_Target {
  depth = v.smooth.x;
  coverage = covered >> 1;
  stencil = primitive;
  return float4(EvaluateAttributeSnapped(v.smooth, int2(3, -2)), EvaluateAttributeAtSample(v.straight, sample_)) +
         EvaluateAttributeCentroid(v.table[primitive & 1]) + isFront;
}
