// Packed 16-bit instructions as two plain ones. The low half of each packed operand is an even source, the high half
// the next.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// Whether one half of the result depends on immediates alone.
bool HasConstantHalf(const SCMachineInstValu& inst);

// Operands that a permute fills with two copies of one half read that half itself.
void FoldBroadcastSources(SCMachineInstValu& inst);

// Returns the v_perm_b32 that joins the two results.
SCMachineInst* SplitPackedWithPerm(SCMachineInstValu& inst);

// Without the permute where the second instruction can write the high half by itself.
void SplitPacked(SCMachineInstValu& inst);

}  // namespace qor::sc
