// Orders of the machine blocks, and their dominance frontiers.
#pragma once

#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {

// The secondary edges are those that the wave takes with no lane active: scalar values flow along them.
enum class EdgeSet { Ordinary, WithSecondary };

// With Together, the body of a loop precedes the blocks after the loop in the reversed order.
enum class LoopOrder { Any, Together };

// Appends the blocks from `entry` up to `stop` in depth-first post-order, and answers how many.
u32 CollectRegionPostOrder(EdgeSet edges, SCMachineBlock* entry, const SCMachineBlock* stop,
                           SCMachineBlock::BlockVector& out, LoopOrder loops = LoopOrder::Any);

// The same for every function in turn.
u32 CollectRegionsPostOrder(EdgeSet edges, const SCCfg& cfg, SCMachineBlock::BlockVector& out,
                            LoopOrder loops = LoopOrder::Any);

// By block id, in the pass arena; from the blocks' dominator links. With `allowSelf` a loop header is in its own.
SCArenaVector<SCMachineBlock::BlockVector> ComputeDominanceFrontiers(EdgeSet edges, const SCCfg& cfg, bool allowSelf);

}  // namespace qor::sc
