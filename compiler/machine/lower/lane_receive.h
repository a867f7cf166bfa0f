// Each lane receives the value that the lane named by its index holds.
#pragma once

#include "compiler/machine/ir/inst_classes.h"

namespace qor::sc {

// By a move where the value is the same in all lanes, by a backward permute where the generation has one, else by a
// lane read, in a loop over the distinct indices when they may differ between lanes.
void ExpandLaneReceive(SCMachineInstVreceivelane& inst);

}  // namespace qor::sc
