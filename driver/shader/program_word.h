// The first program-resource register of a stage, as a compiled program needs it.
#pragma once

#include "common/types.h"

namespace qor {

namespace sc {
struct SCProgramResult;
}

// Registers, float mode and the other switches; `highestInputVgpr` is the last vector input that the hardware loads.
u32 ProgramResourceWord(const sc::SCProgramResult& program, u32 highestInputVgpr);

}  // namespace qor
