// Levels, dropped order edges and ranks of the nodes of a coloured block.
#include "compiler/backend/schedule/group_ranking.h"

#include <algorithm>

#include "compiler/core/bit_vector.h"

namespace qor::sc {
namespace {

// Works in two passes over one block's nodes. The first takes the items successors first, builds
// depth and height from the successors' finished values, and cuts control edges whose groups clash
// at a node. The second walks depth first over the edges that remain and overwrites the heights
// with ranks. Data and output edges form chains, control edges link separate chains, and edges of
// other kinds are ignored throughout.
bool IsChainEdge(SchedEdgeKind kind) { return kind == SchedEdgeKind::Data || kind == SchedEdgeKind::Output; }
bool IsRankedEdge(SchedEdgeKind kind) { return IsChainEdge(kind) || kind == SchedEdgeKind::Control; }

// The first edge of the kind to the node goes from the list.
void RemoveEdge(SCArenaVector<SCSchedEdge>& edges, const SCSchedNode* other, SchedEdgeKind kind) {
  const auto found = std::find_if(edges.begin(), edges.end(),
                                  [&](const SCSchedEdge& edge) { return edge.node == other && edge.kind == kind; });
  if (found != edges.end()) edges.erase(found);
}

// Drops the order edge between two nodes, from both ends.
void RemoveControlEdge(SCSchedNode& from, SCSchedNode& to) {
  RemoveEdge(from.succs, &to, SchedEdgeKind::Control);
  RemoveEdge(to.preds, &from, SchedEdgeKind::Control);
  // The dropped edge may have been the longest, so the maximum is taken afresh: with latencies 8
  // and 3, losing the 8 leaves 3, and losing the last edge leaves 0.
  from.longestSuccLatency = 0;
  for (const SCSchedEdge& edge : from.succs) from.longestSuccLatency = std::max(from.longestSuccLatency, edge.latency);
}

// The register groups held at one node: few at a time, cleared for each node.
class ClaimedGroups {
 public:
  ClaimedGroups(SCArena& arena, u32 count) : marks_(arena, count), list_(arena) {}

  void Reset() {
    // Clearing just the listed bits keeps the cost per node to the groups claimed there, not to
    // the group count.
    for (const u32 group : list_) marks_.Clear(group);
    list_.clear();
  }
  // A negative id means no group, so it is never held and never clashes.
  bool Holds(i32 group) const { return group >= 0 && marks_.Test(u32(group)); }
  void Claim(i32 group) {
    if (group < 0 || Holds(group)) return;
    marks_.Set(u32(group));
    list_.push_back(u32(group));
  }

 private:
  SCBitVector marks_;
  SCArenaVector<u32> list_;
};

i32 Sum(const SCSchedNode* node) { return node->cluster->clusterDepth + node->cluster->clusterOrder; }

}  // namespace

void RankGroupItems(std::span<SCSchedNode* const> items, u32 groupCount, SCArena& arena) {
  SCArenaVector<u32> indexOf(arena);  // By initial position.
  // These positions break ties below and index the visited bits, so any successor reached by a
  // ranked edge must itself be among the items.
  for (u32 i = 0; i < items.size(); ++i) indexOf.At(items[i]->origIndex) = i;
  const auto index = [&](const SCSchedNode* node) { return indexOf[node->origIndex]; };

  SCArenaVector<SCSchedNode*> roots(arena);
  SCArenaVector<SCSchedNode*> continuations(arena);
  ClaimedGroups claimed(arena, groupCount);
  for (SCSchedNode* item : items) {
    const bool isRoot = std::none_of(item->preds.begin(), item->preds.end(),
                                     [](const SCSchedEdge& edge) { return IsRankedEdge(edge.kind); });
    if (isRoot) roots.push_back(item);

    continuations.clear();
    for (const SCSchedEdge& edge : item->succs) {
      if (edge.kind == SchedEdgeKind::Control) {
        continuations.push_back(edge.node);
      } else if (IsChainEdge(edge.kind)) {
        item->cluster->clusterDepth = std::max(item->cluster->clusterDepth, edge.node->cluster->clusterDepth + 1);
        item->cluster->clusterOrder = std::max(item->cluster->clusterOrder, edge.node->cluster->clusterOrder);
      }
    }
    // Height grows by one however many continuations there are, and before any edge is dropped: a
    // chain successor at 2 and three control edges give 3.
    if (!continuations.empty()) ++item->cluster->clusterOrder;

    claimed.Reset();
    claimed.Claim(item->cluster->clusterId);
    for (const u32 link : item->cluster->clusterLinks) claimed.Claim(i32(link));
    // Highest level first, and among equal levels the earliest item.
    std::stable_sort(continuations.begin(), continuations.end(), [&](const SCSchedNode* a, const SCSchedNode* b) {
      return a->cluster->clusterDepth != b->cluster->clusterDepth ? a->cluster->clusterDepth < b->cluster->clusterDepth
                                                                  : index(a) > index(b);
    });
    // The ascending sort is read backwards. Depths 3, 3 and 1 at positions 7, 2 and 5 are tried as
    // 2, 7, 5, so a deeper continuation claims its groups before a shallower rival.
    for (auto it = continuations.rbegin(); it != continuations.rend(); ++it) {
      SCSchedNode* const next = *it;
      const bool fits = !claimed.Holds(next->cluster->clusterId) &&
                        std::none_of(next->cluster->clusterLinks.begin(), next->cluster->clusterLinks.end(),
                                     [&](u32 link) { return claimed.Holds(i32(link)); });
      if (fits) {
        claimed.Claim(next->cluster->clusterId);
        for (const u32 link : next->cluster->clusterLinks) claimed.Claim(i32(link));
      } else {
        RemoveControlEdge(*item, *next);
      }
    }
  }

  // The stack takes from its end, so the root with the largest sum is walked first.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const SCSchedNode* a, const SCSchedNode* b) { return Sum(a) < Sum(b); });
  SCBitVector visited(arena, u32(items.size()));
  SCArenaVector<SCSchedNode*> stack(arena);
  for (SCSchedNode* root : roots) {
    stack.push_back(root);
    visited.Set(index(root));
  }
  i32 rank = i32(items.size());
  while (!stack.empty()) {
    SCSchedNode* const item = stack.back();
    SCSchedNode* chain = nullptr;
    SCSchedNode* other = nullptr;
    for (const SCSchedEdge& edge : item->succs) {
      // Finished nodes hold a rank in place of their height, so this skip also keeps Sum from
      // mixing the two.
      if (!IsRankedEdge(edge.kind) || visited.Test(index(edge.node))) continue;
      SCSchedNode*& best = IsChainEdge(edge.kind) ? chain : other;
      if (!best || Sum(edge.node) > Sum(best)) best = edge.node;
    }
    // A chain successor goes before a control successor even when its sum is smaller.
    if (SCSchedNode* const next = chain ? chain : other) {
      stack.push_back(next);
      visited.Set(index(next));
    } else {
      stack.pop_back();
      // A node finishes after its successors and so ranks below them. If A has a data edge to B
      // and a control edge to C, B gets 3, C 2 and A 1.
      item->cluster->clusterOrder = rank--;
    }
  }
}

}  // namespace qor::sc
