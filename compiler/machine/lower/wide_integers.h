// 64-bit vector arithmetic on pairs of 32-bit registers.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

void ExpandAddSubU64(SCMachineInst& inst);
void ExpandMulU64(SCMachineInst& inst);

}  // namespace qor::sc
