// A compute shader that loads each texel of an 8 x 8 corner of a texture, and a draw of one colour over the triangle
// below the diagonal from the target's top-left to its bottom-right corner.
Texture2D<float4> image : register(t0);
RWStructuredBuffer<float4> result : register(u0);

[numthreads(8, 8, 1)]
void cs(uint3 id : SV_DispatchThreadID) { result[id.y * 8 + id.x] = image.Load(int3(id.xy, 0)); }

float4 vs(uint vertex : SV_VertexID) : SV_Position {
  const float2 corners[3] = {float2(-1, 1), float2(-1, -1), float2(1, -1)};
  return float4(corners[vertex], 0, 1);
}

float4 ps() : SV_Target { return float4(1, 0, 0.5, 1); }
