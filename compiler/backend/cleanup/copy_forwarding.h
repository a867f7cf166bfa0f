// Lets a source read a value where it starts instead of where a chain of copies has taken it.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCMachineInst;

// Looks through moves, merges and trivial phis, and takes over the modifiers of vector moves where the instruction can
// apply them itself. True if the source changed. The copies stay for dead-code elimination.
bool ForwardCopiesIntoSource(SCMachineInst* inst, u32 index);

// The source that the phi merely copies, or -1 if it joins different values.
i32 FindTrivialPhiSource(const SCMachineInst* phi);

}  // namespace qor::sc
