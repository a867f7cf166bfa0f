// Indices that differ from lane to lane where the bytecode cannot say so, or does not.
struct Table { float4 rows[2]; };
ConstantBuffer<Table> tables[3] : register(b0);
cbuffer Root : register(b4) { float4 weights[3]; };
RWStructuredBuffer<float4> result : register(u0);
RWStructuredBuffer<float2> views[2] : register(u1);

[numthreads(8, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  result[3 * id].xy = views[NonUniformResourceIndex(id % 2)][id];
  result[3 * id + 1] = tables[NonUniformResourceIndex(id % 3)].rows[1];
  result[3 * id + 2] = weights[id % 3].wzyx;
}
