// Promotion of whole scratch arrays into ranges of free VGPRs, after register assignment.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCfg;
class SCCompiler;

// Rewrites the accesses of every scratch segment that fits the VGPRs left at the occupancy the shader can afford, and
// drops the scratch memory when nothing reads it any more. True if the program changed.
bool PromoteScratchArrays(SCCfg& cfg);

// Whether every scratch access of the shader is a dword load or store that VGPRs could serve, with the registers that
// would take when vector memory is no more than a twentieth of the weighted instructions (else both are 0). Changes
// nothing.
bool CanReplaceScratchByVgprs(const SCCompiler& compiler, u32& sgprsNeeded, u32& vgprsNeeded);

}  // namespace qor::sc
