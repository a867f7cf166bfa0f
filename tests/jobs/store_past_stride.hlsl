// Writes into a structure at offsets that run past it: Direct3D drops each, also where the next structure of the view
// lies, after the lanes that wrote it in range, and the view's last structure has nothing past it.
struct Row { uint words[4]; };
RWStructuredBuffer<Row> rows : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) { rows[1 - id / 32].words[id % 32] = id + 1; }
