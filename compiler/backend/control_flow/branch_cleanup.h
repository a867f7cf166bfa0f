// The last tidying of branches, on hardware registers, just before encoding.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCfg;

// Threads branches through blocks that only jump on, removes branches to where the wave falls anyway and skips of
// EXEC over arms of an if that are too short to be worth one, and turns a conditional branch over an unconditional
// one into the inverted branch. Keeps the edges of the graph with the branches. Gives the number of changes.
u32 CleanUpBranches(SCCfg& cfg);

// Moves a few vector ALU instructions from the head of the path that an s_cbranch_execz falls through to, into the
// wait between the write of EXEC and the branch that tests it. True if one moved.
bool FillExecSkipGap(SCCfg& cfg);

}  // namespace qor::sc
