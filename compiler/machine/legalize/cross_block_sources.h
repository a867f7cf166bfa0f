// Scalar sources that come from another block, in machine IR that is legalized before the back end has started.
#pragma once

namespace qor::sc {

class SCMachineInst;

// Until the back end starts, nothing promises that a scalar register lives from the block that defines it into another,
// so such a source travels in VGPRs: written right behind its definition and read back by v_readfirstlane_b32 in front
// of the reader (for a phi, at the end of the predecessor). A lane mask travels as its per-lane truth, from which a
// compare rebuilds it in the reader's block.
void RepairCrossBlockScalarSources(SCMachineInst& inst);

}  // namespace qor::sc
