// What the arithmetic routines share among themselves.
#pragma once

#include "compiler/select/values.h"

namespace qor::sc {

// One instruction for two 16-bit or four 8-bit channels. False, and nothing is emitted, where that form does not apply.
bool TrySelectPacked(SCSelector& s, const SCInst* inst);

// Where the generation's v_fract is faulty, these complete the instruction just appended. They return the instruction
// that has the result.
SCMachineInst* CorrectFract32(SCSelector& s, const SCInst* inst, SCMachineInst* fract);
SCMachineInst* CorrectFract64(SCSelector& s, SCMachineInst* fract);

}  // namespace qor::sc
