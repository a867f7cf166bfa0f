// The float instructions with special results at zero and infinity, which only generations 13 and 14 have.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// `plain` is the reciprocal or the reciprocal square root. An infinite result becomes the largest finite one.
void ExpandClampedReciprocal(SCMachineInstValu& inst, MachineOp plain);

// Likewise; zero gives zero.
void ExpandLegacyReciprocal(SCMachineInstValu& inst, MachineOp plain);

void ExpandLogClamp(SCMachineInstValu& inst);
void ExpandRsqClampF64(SCMachineInstValu& inst);
void ExpandMullit(SCMachineInstValu& inst);

}  // namespace qor::sc
