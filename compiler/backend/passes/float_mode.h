// Keeps the mode register at the rounding and the treatment of denormals that each instruction asks for.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCfg;
class SCMachineInst;

bool NeedsFloatMode(const SCMachineInst* inst);

// `mode` with the fields changed that the instruction cares about.
u32 ApplyInstMode(const SCMachineInst* inst, u32 mode);

// Inserts a write of the register wherever the mode in force is wrong or unknown, and answers how many.
u32 SetFloatModes(SCCfg& cfg);

}  // namespace qor::sc
