// Wide multiplies, carries, borrows, unsigned multiply-adds and conditional returns on extreme values. The HLSL compiler
// emits none of them, so the containers of these jobs are its output changed by tools/patch_dxbc.py: the division of
// Pair, which gives quotient and remainder, becomes umul, uaddc or usubb (--rename udiv=umul), each integer
// multiply-add umad (--rename imad=umad), and in the compute shader the branch around the lone return a retc
// (--conditional-returns). Each pair of edges is tried per lane, with one operand uniform, with both uniform, and with
// one constant.
#define COUNT 8
static const uint kEdges[COUNT] = {0, 1, 7, 31, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
cbuffer Constants : register(b0) { uint uniformEdges[COUNT]; };
StructuredBuffer<uint> laneEdges : register(t0);
struct Results { uint4 values[3]; };  // the last row says where each came from
RWStructuredBuffer<Results> results : register(u1);

// Becomes high and low of the product, sum and carry, or difference and borrow.
uint2 Pair(uint a, uint b) { return uint2(a / b, a % b); }

// Counts the set bits of a below the lowest set bit of b.
uint Below(uint a, uint b) {
  uint count = 0, bit = 0;
  [loop] while (bit < 32) {
    const uint at = bit++;
    [branch] if ((b >> at & 1) != 0) break;
    [branch] if ((a >> at & 1) == 0) continue;
    count += 1;
  }
  return count;
}

void Evaluate(uint at, uint a, uint b) {
  Results r;
  r.values[0] = uint4(Pair(a, b), mad(a, b, a ^ b), Below(a, b));
  r.values[1] = uint4(a * b, a + b, a - b, a * 3 + b);
  r.values[2] = uint4(a, b, at, 0);
  results[at] = r;
}

void Run(uint pair) {
  uint a = laneEdges[pair / COUNT];
  Evaluate(4 * pair, a, laneEdges[pair % COUNT]);
  [loop] for (uint i = 0; i < COUNT; ++i) {
    [branch] if (i == pair % COUNT) Evaluate(4 * pair + 1, a, uniformEdges[i]);
  }
  [loop] for (uint j = 0; j < COUNT * COUNT; ++j) {
    [branch] if (j == pair) Evaluate(4 * pair + 2, uniformEdges[j / COUNT], uniformEdges[j % COUNT]);
  }
  // The constant comes first, for a division by a constant would be folded.
  [unroll] for (uint k = 0; k < COUNT; ++k) {
    [branch] if (k == pair % COUNT) Evaluate(4 * pair + 3, kEdges[k], a);
  }
}

[numthreads(COUNT * COUNT, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  Run(id);
  [branch] if (laneEdges[id % COUNT] == 0x80000000) return;
  results[4 * 64 + id].values[0] = id;
}

uint ps(float4 position : SV_Position) : SV_Target {
  uint id = uint(position.y) * COUNT + uint(position.x);
  Run(id);
  return id;
}
