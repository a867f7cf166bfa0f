// The hardware has reciprocals, and helpers for a correctly rounded quotient, but no float division. Each function
// replaces a division macro, or turns it into the last instruction of its sequence.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

void ExpandDivF16(SCMachineInstValu& inst);
void ExpandDivIeeeF16(SCMachineInstValu& inst);
void ExpandPackedDivF16(SCMachineInstValu& inst);

// For all five single-precision macros.
void ExpandDivF32(SCMachineInstValu& inst);

void ExpandDivF64(SCMachineInstValu& inst);

// The square roots with IEEE accuracy, which no generation has either.
void ExpandSqrtIeeeF32(SCMachineInstValu& inst);
void ExpandSqrtIeeeF64(SCMachineInstValu& inst);

}  // namespace qor::sc
