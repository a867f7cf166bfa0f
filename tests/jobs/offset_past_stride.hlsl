// Reads of a structure at offsets that run past it: Direct3D gives 0 for each, also where the next structure of the
// view lies, and the view's last structure has nothing past it.
struct Row { uint words[4]; };
StructuredBuffer<Row> rows : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) { result[id] = rows[id / 32].words[id % 32]; }
