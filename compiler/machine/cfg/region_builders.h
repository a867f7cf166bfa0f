// Puts new control structures into the machine graph. Edges, regions and the dominator tree stay valid; the
// post-dominator tree does not. No instruction is made: the caller appends the branch of each if header and keeps it.
#pragma once

#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {

// The block that starts with `inst`, or for null the one that follows the end of `block`. It has one predecessor, which
// has no other successor. Splits only if that is not so already.
SCMachineBlock* SplitBlockBefore(SCMachineBlock* block, SCMachineInst* inst);

// A new, empty block after `block` that takes its successors, the blocks it dominates and the region roles of its end
// (the header of an if or a switch, the exit of a region or a function, the footer of a loop).
SCMachineBlock* SplitBlockAtEnd(SCMachineBlock* block);

// An empty loop of header, body (the header's successor), footer and exit. Nothing reaches the exit until a break does.
SCLoopRegion* CreateLoopBefore(SCMachineInst* inst);

// An empty diamond. The header's successors are the then arm and the else arm; the join lists them the other way
// round, else arm first.
SCIfRegion* CreateIfElseBefore(SCMachineInst* inst);

// An if after `block` whose then arm, the header's first successor, leaves the loop.
SCIfRegion* CreateBreakIfInLoop(SCLoopRegion* loop, SCMachineBlock* block);

// The region of what is put in front of `block`: a structure before the header of a region is not inside it.
SCRegion* RegionBefore(const SCMachineBlock* block);

}  // namespace qor::sc
