// One field of the last structures read and another written, at fixed offsets, through views whose stride may be
// narrower than the structures.
struct Row { uint a, b, c, d; };
StructuredBuffer<Row> rows : register(t0);
RWStructuredBuffer<Row> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint count, stride;
  rows.GetDimensions(count, stride);
  const uint row = count - 64 + id;
  result[row].c = rows[row].b + 1;
}
