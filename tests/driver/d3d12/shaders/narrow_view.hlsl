// The last structures of four words through views whose stride may be narrower: what runs past the view's last record
// stays in it.
struct Row { uint words[4]; };
StructuredBuffer<Row> rows : register(t0);
RWStructuredBuffer<Row> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint count, stride;
  rows.GetDimensions(count, stride);
  uint row = count - 16 + id / 4;
  result[row].words[id % 4] = rows[row].words[id % 4] + 1;
}
