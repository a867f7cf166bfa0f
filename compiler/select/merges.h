// Rewrites of the register tuples that memory and image instructions read.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

// Joins two sources into one tuple, which takes the lower of the two indices. The later sources move down.
void MergeSrcPair(SCSelector& s, SCMachineInst* mi, u32 first, u32 second);
// Lets the merge that source 0 reads reuse the tuple of the merge before it, if they differ in one part at most.
void CoalesceMergeParts(SCMachineInst* mi);
// Moves an instruction of the current block out of its if, to where its sources are defined.
void HoistToOperandBlock(SCSelector& s, SCMachineInst* mi);

}  // namespace qor::sc
