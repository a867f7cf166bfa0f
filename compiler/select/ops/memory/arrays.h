// Accesses to scratch memory, which holds the indexed arrays and the private UAVs.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

void SelectScratchStore(SCSelector& s, const SCInst* inst);
// An atomic on a view in scratch. Its secondary result is the old value that FindOldScratchValue gives.
void SelectScratchAtomic(SCSelector& s, const SCInst* inst);
// Null unless the atomic is one on scratch that has been selected.
SCMachineOperand* FindOldScratchValue(const SCSelector& s, const SCInst* atomic);
// Of a UAV load or store of one byte or one 16-bit word. None for any other instruction.
MachineOp GetSubDwordOpcode(const SCInst* inst);

}  // namespace qor::sc
