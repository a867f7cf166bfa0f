// Computing a value again, in place of keeping it.
#pragma once

#include "compiler/backend/regalloc/late_pass.h"

namespace qor::sc {

// Flags the instructions that build a value of the current file from constants alone, within the registers of their
// result, and leave no other trace.
void MarkRematerializable(SCLatePass& pass);

// Repeats `def`, and before it the flagged instructions that it reads. Those work in the registers at `location`, where
// the result then goes.
SCMachineInst* Rematerialize(SCLatePass& pass, MachineBuilder& at, const SCMachineInst* def, RegLocation location = {});

}  // namespace qor::sc
