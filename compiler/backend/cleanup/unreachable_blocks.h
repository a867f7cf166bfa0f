// Removes what control flow can no longer reach, and the header exits of loops that their breaks leave.
#pragma once

#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {

// Deletes the blocks that `isExecutable` rejects, with the branch of every if one of whose arms can no longer run, and
// repairs the phis that lose a source and the tree of regions. True if anything changed.
bool RemoveUnreachableBlocks(SCCfg& cfg, bool (*isExecutable)(const SCMachineBlock*));

// Makes each region's parent the nearest enclosing region that still has a block.
void RepairRegionParents(SCCfg& cfg);

// A loop that is left through one counted exit loses the edge from its header to its exit, in a program without kills.
// Keeps the dominator tree.
void RemoveLoopHeaderExitEdges(SCCfg& cfg);

}  // namespace qor::sc
