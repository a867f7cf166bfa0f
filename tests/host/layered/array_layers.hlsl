// A draw of one triangle into each layer of a view of a texture array, below the diagonal from the target's top-left
// to its bottom-right corner, each layer in a colour of its own; and a compute shader that loads each texel of an
// 8 x 8 corner of each slice of an array of three slices.
Texture2DArray<float4> image : register(t0);
RWStructuredBuffer<float4> result : register(u0);

[numthreads(8, 8, 3)]
void cs(uint3 id : SV_DispatchThreadID) { result[(id.z * 8 + id.y) * 8 + id.x] = image.Load(int4(id, 0)); }

struct Varyings {
  float4 position : SV_Position;
  uint layer : SV_RenderTargetArrayIndex;
};

Varyings vs(uint vertex : SV_VertexID, uint instance : SV_InstanceID) {
  const float2 corners[3] = {float2(-1, 1), float2(-1, -1), float2(1, -1)};
  Varyings v;
  v.position = float4(corners[vertex], 0, 1);
  v.layer = instance;
  return v;
}

float4 ps(Varyings v) : SV_Target { return float4(1, v.layer, 0.5, 1); }
