// The last step of colouring the clusters of a block: how far each node lies from the end of the block, which order
// edges between clusters may go, and a rank for the order in which the clusters' nodes are placed.
#pragma once

#include <span>

#include "compiler/backend/schedule/schedule_graph.h"

namespace qor::sc {

// `items` comes successors first. Each node's level becomes its longest chain of data and output edges to the end, in
// `clusterDepth`; its height, in `clusterOrder`, becomes its rank in the finishing order of a depth-first walk from
// the nodes without predecessors, the first to finish ranking highest. An order edge from a node to a continuation of
// another chain is dropped when that continuation's cluster, or a cluster that hands over to it, is already held at
// the node: by its own cluster, by one that hands over to it, or by a continuation that keeps its edge.
// The ranks drop order edges, so a caller recounts each node's unscheduled predecessors after them.
void RankGroupItems(std::span<SCSchedNode* const> items, u32 groupCount, SCArena& arena);

}  // namespace qor::sc
