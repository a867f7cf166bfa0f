// The register that tells the hardware what a wave of a program needs.
#pragma once

#include "common/types.h"

namespace qor {

struct HwlZuSettings;

namespace sc {
struct SCProgramResult;
}

// Some chips work only when every program claims just this many.
inline constexpr u32 kFixedScalarRegisterCount = 94;

// `highestInputVgpr` is for the programs that run on vertices.
u32 ProgramResourceWord1(const HwlZuSettings& settings, const sc::SCProgramResult& program, u32 highestInputVgpr = 0);

}  // namespace qor
