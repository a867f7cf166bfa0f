// The driver of the edge jobs: each pair of edges goes to Evaluate per lane, with one operand uniform, with both
// uniform, and with one constant. EDGE is the type of one edge.
#ifndef EDGE
#define EDGE uint
#endif

void Run(uint pair) {
  EDGE a = laneEdges[pair / COUNT];
  Evaluate(4 * pair, a, laneEdges[pair % COUNT], false);
  [loop] for (uint i = 0; i < COUNT; ++i) {
    [branch] if (i == pair % COUNT) Evaluate(4 * pair + 1, a, uniformEdges[i], false);
  }
  [loop] for (uint j = 0; j < COUNT * COUNT; ++j) {
    [branch] if (j == pair) Evaluate(4 * pair + 2, uniformEdges[j / COUNT], uniformEdges[j % COUNT], false);
  }
  [unroll] for (uint k = 0; k < COUNT; ++k) {
    [branch] if (k == pair % COUNT) Evaluate(4 * pair + 3, a, kEdges[k], true);
  }
}

[numthreads(COUNT * COUNT, 1, 1)]
void cs(uint id : SV_DispatchThreadID) { Run(id); }
