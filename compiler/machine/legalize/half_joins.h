// Two 16-bit halves of different registers brought into one register, the low half first.
#pragma once

#include "compiler/machine/ir/builder.h"

namespace qor::sc {

class SCIsaGeneration;

// The long forms that can select halves leave the upper half of a 16-bit result as it was.
bool KeepsUpperHalf(const SCMachineInst* def);

// A half at the start of a VGPR whose definition writes two bytes and clears the two above them.
bool HasZeroUpperHalf(const SCMachineSrcSlot& half);

// A byte permute where the generation has one; otherwise the high half goes up by a shift, or stays up under a mask,
// and the low half comes down or is masked unless its upper half is known to be zero. Returns the last instruction.
SCMachineInst* EmitJoinedHalves(MachineBuilder& b, const SCIsaGeneration& isa, SCMachineSrcSlot low,
                                SCMachineSrcSlot high);

}  // namespace qor::sc
