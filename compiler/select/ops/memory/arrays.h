// Accesses to scratch memory, which holds the indexed arrays and the private UAVs.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

void SelectScratchStore(SCSelector& s, const SCInst* inst);
// Of a UAV load or store of one byte or one 16-bit word. None for any other instruction.
MachineOp GetSubDwordOpcode(const SCInst* inst);

}  // namespace qor::sc
