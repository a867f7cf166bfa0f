// Results scaled by 2, 4 and 0.5: the multiplies become output modifiers of the instructions that compute them.
StructuredBuffer<float4> source : register(t0);
RWStructuredBuffer<float4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const float4 a = source[2 * id], b = source[2 * id + 1];
  float4 r;
  r.x = (a.x + b.x) * 2.0;
  r.y = (a.y * b.y) * 4.0;
  r.z = mad(a.z, b.z, a.w) * 0.5;
  r.w = (a.w - b.w) * 2.0 * 2.0;
  result[id] = r;
}
