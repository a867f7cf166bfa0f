// Packed 16-bit instructions as two plain ones. The low half of each packed operand is an even source, the high half
// the next.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// Whether the late expansion splits the instruction where the generation cannot run it. The divisions, the byte
// forms and the absolute value are taken apart by legalization, which runs first.
bool IsSplitWhenUnsupported(const SCMachineInst& inst);

// Whether one half of the result depends on immediates alone.
bool HasConstantHalf(const SCMachineInstValu& inst);

// Operands that a permute fills with two copies of one half read that half itself. Answers whether any did.
bool FoldBroadcastSources(SCMachineInstValu& inst);

// Returns the v_perm_b32 that joins the two results.
SCMachineInst* SplitPackedWithPerm(SCMachineInstValu& inst);

// Without the permute where the second instruction can write the high half by itself.
void SplitPacked(SCMachineInstValu& inst);

// The packed 8-bit macros, whose bytes are sources of their own (the first operand's 0 to 3, the second's 4 to 7), as
// packed 16-bit instructions on two bytes at a time.
void ExpandPacked8(SCMachineInstValu& inst);

// |x| = max(x, 0 - x), in each half.
void ExpandPackedAbsI16(SCMachineInstValu& inst);

}  // namespace qor::sc
