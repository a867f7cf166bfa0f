// The cluster mode orders a block for the fewest registers: the graph is cut into chains of values that can live one
// after the other in one register, interfering chains get different colours, and a chain starts only when its colour
// is free. When nothing can start, a new colour is opened.
#include <algorithm>

#include "compiler/backend/regalloc/merge/interference_graph.h"
#include "compiler/backend/schedule/group_ranking.h"
#include "compiler/backend/schedule/schedule_graph.h"
#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

using Kind = OperandKind;

// A continuation this much shallower than its chain starts one of its own.
constexpr i32 kMaxDepthDrop = 8;
// Colours are a plan for the order, not registers: none is ever refused.
constexpr u32 kGroupRegisterLimit = 1024;

bool IsMemoryOrderKind(Kind kind) { return kind >= Kind::LdsToken && kind <= Kind::Token27; }

// Two first destinations can share a chain: the same kind, or scalar values and lane masks.
bool ClassesMatch(const SCSchedNode& a, const SCSchedNode& b) {
  const Kind x = a.firstDst ? a.firstDst->kind : Kind::None;
  const Kind y = b.firstDst ? b.firstDst->kind : Kind::None;
  const auto scalar = [](Kind kind) {
    return kind == Kind::Sgpr || kind == Kind::VirtualSgpr || kind == Kind::LaneMask;
  };
  return x == y || (x == Kind::LaneMask && scalar(y)) || (y == Kind::LaneMask && scalar(x));
}

bool HasMemoryOrderDst(const SCSchedNode& node) { return node.firstDst && IsMemoryOrderKind(node.firstDst->kind); }

bool CountsForDepth(SchedEdgeKind kind) {
  return kind == SchedEdgeKind::Data || kind == SchedEdgeKind::Anti || kind == SchedEdgeKind::Output ||
         kind == SchedEdgeKind::Control;
}

}  // namespace

// The transitive closure of the graph as it is built; AddEdge keeps it from then on. Where every edge runs forward
// in the initial order, one walk from the end finds each node's descendants and one from the start its ancestors.
void SCBlockScheduler::ComputeReachability() {
  if (!edgesRunForward_) {
    for (SCSchedNode* node : nodes) {
      for (const SCSchedEdge& edge : node->succs) node->UpdateReachability(*edge.node, nodes);
    }
    return;
  }
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    for (const SCSchedEdge& edge : (*it)->succs) {
      (*it)->cluster->descendants->Set(edge.node->origIndex);
      (*it)->cluster->descendants->OrWith(*edge.node->cluster->descendants);
    }
  }
  for (SCSchedNode* node : nodes) {
    for (const SCSchedEdge& edge : node->preds) {
      node->cluster->ancestors->Set(edge.node->origIndex);
      node->cluster->ancestors->OrWith(*edge.node->cluster->ancestors);
    }
  }
}

// Successors before their predecessors, by a depth-first walk: the edges that order the readers of a value may lead
// to an earlier position.
void SCBlockScheduler::ComputeDepths() {
  struct Visit {
    SCSchedNode* node;
    u32 nextSucc;
  };
  SCArena& arena = compiler_.PassArena();
  SCArenaVector<u8> finished(arena, nodes.size(), 0);
  SCArenaVector<Visit> walk(arena);
  for (SCSchedNode* start : nodes) {
    if (finished[start->origIndex]) continue;
    walk.push_back({start, 0});
    while (!walk.empty()) {
      SCSchedNode& node = *walk.back().node;
      const u32 next = walk.back().nextSucc++;
      if (next < node.succs.size()) {
        SCSchedNode* const succ = node.succs[next].node;
        if (!finished[succ->origIndex]) walk.push_back({succ, 0});
        continue;
      }
      i32 deepest = 1;
      for (const SCSchedEdge& edge : node.succs) {
        if (CountsForDepth(edge.kind)) deepest = std::max(deepest, edge.node->cluster->depth);
      }
      node.cluster->depth = node.succs.empty() ? 1 : 1 + deepest;
      finished[node.origIndex] = 1;
      walk.pop_back();
    }
  }
}

void SCBlockScheduler::BuildClusters() {
  ComputeDepths();
  SCArenaVector<SCSchedNode*> sorted(nodes);
  std::stable_sort(sorted.begin(), sorted.end(), [](const SCSchedNode* a, const SCSchedNode* b) {
    return a->cluster->depth != b->cluster->depth ? a->cluster->depth > b->cluster->depth : a->origIndex < b->origIndex;
  });
  SCArena& arena = compiler_.PassArena();
  SCArenaVector<SCSchedNode*> continuations(arena);
  for (SCSchedNode* first : sorted) {
    if (first->cluster->clusterId >= 0) continue;
    const u32 id = clusters_.size();
    auto* cluster = arena.New<SCArenaVector<SCSchedNode*>>(arena);
    clusters_.push_back(cluster);
    cluster->push_back(first);
    first->cluster->clusterId = i32(id);
    bool joined = false;
    for (SCSchedNode* end = first;;) {
      continuations.clear();
      for (const SCSchedEdge& edge : end->succs) {
        // A reader that also overwrites the register is met once by each edge, and counts as two continuations.
        if (edge.kind != SchedEdgeKind::Data && edge.kind != SchedEdgeKind::Output) continue;
        SCSchedNode* best = GetFirstListEntry(continuations);
        const bool better =
            best && (edge.node->cluster->depth < best->cluster->depth ||
                     (edge.node->cluster->depth == best->cluster->depth && edge.node->origIndex > best->origIndex));
        if (better) {
          continuations[0] = edge.node;
          continuations.push_back(best);
        } else {
          continuations.push_back(edge.node);
        }
      }
      if (continuations.empty()) break;
      SCSchedNode& best = *continuations[0];
      const bool several = continuations.size() > 1;
      if (several && end->cluster->clusterClass != ClusterClass::None) {
        joined = true;
        for (u32 index = 1; index < continuations.size(); ++index) {
          SCSchedNode& other = *continuations[index];
          // The other reader goes first only where that makes no cycle.
          if (other.cluster->ancestors->Test(best.origIndex) || &other == &best) continue;
          AddEdge(other, best, SchedEdgeKind::Control, false);
        }
      }
      cluster->push_back(&best);
      const bool stops = best.cluster->clusterId >= 0 ||
                         (several && end->cluster->depth > best.cluster->depth + kMaxDepthDrop) ||
                         HasMemoryOrderDst(best) || HasMemoryOrderDst(*first) || !ClassesMatch(best, *first);
      if (stops) {
        if (!best.cluster->clusterLinks.Contains(id)) best.cluster->clusterLinks.push_back(id);
        break;
      }
      best.cluster->clusterId = i32(id);
      end = &best;
    }
    if (joined) ComputeDepths();
  }
}

// Clusters that may be live at once interfere: neither ends before the other starts. So do two clusters where a
// member of one, past its first, has a reader in the other: the reader needs the value while it writes its own.
void SCBlockScheduler::ColorClusters() {
  const auto before = [&](u32 a, u32 b) {
    const SCSchedNode& last = *clusters_[a]->back();
    const SCSchedNode& first = *(*clusters_[b])[0];
    return &last == &first || last.cluster->descendants->Test(first.origIndex);
  };
  const auto kindOf = [&](u32 id) {
    const SCMachineOperand* const dst = (*clusters_[id])[0]->firstDst;
    return dst ? dst->kind : Kind::None;
  };
  // Vector values interfere with vector values, and scalar values and lane masks with each other; M0 and what holds
  // no register interfere with nothing, though they take a colour.
  const auto compatible = [&](u32 a, u32 b) {
    const ClusterClass x = (*clusters_[a])[0]->cluster->clusterClass;
    return x != ClusterClass::None && x == (*clusters_[b])[0]->cluster->clusterClass;
  };
  // Each class is coloured from 0.
  SCArena& arena = compiler_.PassArena();
  SCBitVector coloured(arena, clusters_.size());
  for (u32 id = 0; id < clusters_.size(); ++id) {
    if (clusters_[id]->size() > 1) coloured.Set(id);
  }
  SCInterferenceGraph graph(arena, clusters_.size());
  for (const u32 id : coloured) {
    const Kind kind = kindOf(id);
    const bool physical = kind == Kind::Vgpr || kind == Kind::Sgpr;
    const bool vector = (*clusters_[id])[0]->cluster->clusterClass == ClusterClass::Vector;
    graph.SetNode(id, vector ? SCRegClass::Vector : SCRegClass::Scalar,
                  physical ? (*clusters_[id])[0]->firstDst->reg : SCInterferenceGraph::kNoReg);
    for (const u32 other : coloured) {
      if (other >= id) break;
      if (compatible(id, other) && !before(id, other) && !before(other, id)) graph.AddEdge(id, other);
    }
  }
  for (const u32 id : coloured) {
    const SCArenaVector<SCSchedNode*>& elements = *clusters_[id];
    for (u32 index = 1; index < elements.size(); ++index) {
      if (elements[index]->cluster->clusterId != i32(id)) continue;
      for (const SCSchedEdge& edge : elements[index]->succs) {
        const i32 reader = edge.node->cluster->clusterId;
        if (edge.kind == SchedEdgeKind::Data && reader >= 0 && compatible(id, u32(reader))) {
          graph.AddEdge(id, u32(reader));
        }
      }
    }
  }
  graph.Colour({kGroupRegisterLimit, kGroupRegisterLimit});
  SCArenaVector<i32> colors(arena, clusters_.size(), -1);
  vgprColors_ = sgprColors_ = 0;
  for (const u32 id : coloured) {
    colors[id] = graph.RegOf(id);
    const ClusterClass regClass = (*clusters_[id])[0]->cluster->clusterClass;
    if (regClass == ClusterClass::None) continue;
    u32& used = regClass == ClusterClass::Vector ? vgprColors_ : sgprColors_;
    used = std::max(used, u32(colors[id]) + 1);
  }
  // The last member of a chain hands its value on: only those before it hold the chain's register.
  for (SCSchedNode* node : nodes) node->cluster->color = -1;
  for (u32 id = 0; id < clusters_.size(); ++id) {
    const SCArenaVector<SCSchedNode*>& elements = *clusters_[id];
    for (u32 index = 0; index + 1 < elements.size(); ++index) {
      if (elements[index]->cluster->clusterId == i32(id)) elements[index]->cluster->color = colors[id];
    }
  }
  for (SCSchedNode* node : nodes) node->cluster->clusterDepth = node->cluster->clusterOrder = 0;
  SCArenaVector<SCSchedNode*> successorsFirst(arena, nodes);
  std::reverse(successorsFirst.begin(), successorsFirst.end());
  RankGroupItems(successorsFirst, u32(clusters_.size()), arena);
  CountPredsAfterRanking();
}

// The ranking drops order edges: a node may have lost its last predecessor, each counts fewer, and the chains below
// a node may be shorter.
void SCBlockScheduler::CountPredsAfterRanking() {
  for (SCSchedNode* node : nodes) {
    unscheduledPreds_[node->index] = u32(node->preds.size());
    if (node->preds.empty() && std::find(roots.begin(), roots.end(), node) == roots.end()) roots.push_back(node);
  }
  ComputeDepths();
}

const SCSchedNode* SCBlockScheduler::FirstColoredMember(u32 cluster) const {
  const SCArenaVector<SCSchedNode*>& elements = *clusters_[cluster];
  for (u32 index = 0; index + 1 < elements.size(); ++index) {
    if (elements[index]->cluster->clusterId == i32(cluster) && elements[index]->cluster->color >= 0)
      return elements[index];
  }
  return nullptr;
}

bool SCBlockScheduler::ColorFree(const SCSchedNode& node, const SCBitVector& vector, const SCBitVector& scalar) const {
  if (node.cluster->color < 0) return true;
  for (const u32 link : node.cluster->clusterLinks) {
    const SCSchedNode* colored = clusters_[link]->back() == &node ? FirstColoredMember(link) : nullptr;
    if (colored && colored->cluster->color == node.cluster->color) return true;
  }
  const u32 color = u32(node.cluster->color);
  switch (node.cluster->clusterClass) {
    case ClusterClass::Vector: return color >= vector.size() || !vector.Test(color);
    case ClusterClass::Scalar: return color >= scalar.size() || !scalar.Test(color);
    case ClusterClass::None: return true;
  }
  return true;
}

void SCBlockScheduler::ReleaseColors(const SCSchedNode& node, SCBitVector& vector, SCBitVector& scalar) const {
  for (const u32 link : node.cluster->clusterLinks) {
    if (clusters_[link]->back() != &node) continue;
    const SCSchedNode* colored = FirstColoredMember(link);
    if (!colored || colored->cluster->clusterClass == ClusterClass::None) continue;
    SCBitVector& bits = colored->cluster->clusterClass == ClusterClass::Vector ? vector : scalar;
    if (u32(colored->cluster->color) < bits.size()) bits.Clear(u32(colored->cluster->color));
  }
}

// By cluster order, largest first; a node that is there already stays.
void SCBlockScheduler::InsertClusterReady(SCSchedNode& node) {
  if (node.inList) return;
  SCSchedNode* after = nullptr;
  SCSchedNode* at = clusterReady_;
  while (at && at->cluster->clusterOrder > node.cluster->clusterOrder) after = at, at = at->next;
  node.prev = after;
  node.next = at;
  (after ? after->next : clusterReady_) = &node;
  if (at) at->prev = &node;
  node.inList = true;
}

void SCBlockScheduler::OrderClusters() {
  SCArena& arena = compiler_.PassArena();
  const auto bitsFor = [&](u32 colors) { return SCBitVector(arena, std::max(2 * colors, 2u)); };
  SCBitVector vector = bitsFor(vgprColors_), scalar = bitsFor(sgprColors_);
  const auto grow = [&](SCBitVector& bits, u32 colors) {
    if (colors <= bits.size()) return;
    SCBitVector larger(arena, 2 * colors);
    for (const u32 bit : bits) larger.Set(bit);
    bits = std::move(larger);
  };
  clusterReady_ = nullptr;
  SCArenaVector<SCSchedNode*> sortedRoots(arena);
  for (SCSchedNode* root : roots) {
    if (root->preds.empty()) sortedRoots.push_back(root);
  }
  std::stable_sort(sortedRoots.begin(), sortedRoots.end(), [](const SCSchedNode* a, const SCSchedNode* b) {
    return a->cluster->clusterOrder > b->cluster->clusterOrder;
  });
  for (SCSchedNode* root : sortedRoots) InsertClusterReady(*root);
  i32 sgprs = curSgpr, vgprs = curVgpr;
  const auto isBlocked = [&](const SCSchedNode& node) {
    if (node.cluster->color < 0 || node.cluster->clusterId < 0) return false;
    return FirstColoredMember(u32(node.cluster->clusterId)) == &node && !ColorFree(node, vector, scalar);
  };
  while (clusterReady_) {
    bool placed = false;
    for (SCSchedNode* node = clusterReady_; node;) {
      if (isBlocked(*node)) {
        node = node->next;
        continue;
      }
      SCSchedNode* const following = node->next;
      (node->prev ? node->prev->next : clusterReady_) = node->next;
      if (node->next) node->next->prev = node->prev;
      node->prev = node->next = nullptr;
      node->inList = false;
      Place(*node, sgprs, vgprs);
      bool madeReady = false;
      for (const SCSchedEdge& edge : node->succs) {
        if (!edge.node->scheduled && AllPredsScheduled(edge)) {
          InsertClusterReady(*edge.node);
          madeReady = true;
        }
      }
      ReleaseColors(*node, vector, scalar);
      if (node->cluster->color >= 0 && node->cluster->clusterClass != ClusterClass::None) {
        SCBitVector& bits = node->cluster->clusterClass == ClusterClass::Vector ? vector : scalar;
        grow(bits, u32(node->cluster->color) + 1);
        bits.Set(u32(node->cluster->color));
      }
      placed = true;
      node = madeReady || !following ? clusterReady_ : following;
      if (madeReady) break;
    }
    if (placed) continue;
    // Every ready chain waits for its colour: the head's chain gets a new one.
    SCSchedNode& head = *clusterReady_;
    u32& colors = head.cluster->clusterClass == ClusterClass::Vector ? vgprColors_ : sgprColors_;
    const i32 color = i32(colors++);
    const u32 id = u32(head.cluster->clusterId);
    const SCArenaVector<SCSchedNode*>& elements = *clusters_[id];
    for (u32 index = 0; index + 1 < elements.size(); ++index) {
      if (elements[index]->cluster->clusterId == i32(id)) elements[index]->cluster->color = color;
    }
    grow(head.cluster->clusterClass == ClusterClass::Vector ? vector : scalar, colors);
  }
}

void SCBlockScheduler::ScheduleClusters() {
  waitModel->Reset();
  BuildClusters();
  ColorClusters();
  OrderClusters();
}

}  // namespace qor::sc
