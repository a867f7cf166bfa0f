// Promotion of whole scratch arrays into ranges of free VGPRs, after register assignment.
#pragma once

namespace qor::sc {

class SCCfg;

// Rewrites the accesses of every scratch segment that fits the VGPRs left at the occupancy the shader can afford, and
// drops the scratch memory when nothing reads it any more. True if the program changed.
bool PromoteScratchArrays(SCCfg& cfg);

}  // namespace qor::sc
