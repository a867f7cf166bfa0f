// Accesses to scratch memory, which holds the indexed arrays and the private UAVs.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

void SelectScratchStore(SCSelector& s, const SCInst* inst);
// An atomic on a view in scratch. Its secondary result is the old value that FindOldScratchValue gives.
void SelectScratchAtomic(SCSelector& s, const SCInst* inst);
// Null unless the atomic is one on scratch that has been selected.
SCMachineOperand* FindOldScratchValue(const SCSelector& s, const SCInst* atomic);
// The address register of an element of a scratch array at `byteOffset` from the first byte of scratch, for the
// access that it is made for: the offset goes to the access's own when that can hold it, and else into the register.
// `stride` is in bytes, and `index` counts the array's elements.
SCMachineInst* EmitArrayAddress(SCSelector& s, SCMachineInstBuffer& access, MachineSrc index, u32 stride,
                                u32 byteOffset, ArrayPacking packing);
// Of a UAV load or store of one byte or one 16-bit word. None for any other instruction.
MachineOp GetSubDwordOpcode(const SCInst* inst);

}  // namespace qor::sc
