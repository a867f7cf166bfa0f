// SSA destruction, on the road of the earlier generations.
#pragma once

namespace qor::sc {

class SCBlock;
class SCShaderUnit;

// Where the code of the edge that leaves `block` runs: for a break the block that jumps to it, and for the edge that
// skips a loop the block before the loop, since the blocks of those edges lie past the loop's end, which every lane
// that leaves the loop passes.
SCBlock* EdgeCodeBlock(SCBlock* block);

// Turns the phis of each join into copies at the end of the edges that lead to it: on each edge, a parallel copy put
// in an order in which no copy overwrites a register that a later one still reads, a cycle broken through a fresh
// temporary. From then on a value is read from the register of its definition, and the phis stay only as the
// registers their copies write.
void LeaveSsa(SCShaderUnit& unit);

}  // namespace qor::sc
