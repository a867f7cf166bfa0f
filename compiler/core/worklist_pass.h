// The search for strongly connected components that the loop analyses stand on. Each component is handed to the pass
// once every component that it reads from has been: values before the cycles that use them.
#pragma once

#include <cassert>
#include <concepts>

#include "compiler/core/arena.h"
#include "compiler/core/arena_vector.h"

namespace qor::sc {

// The path-based search with two stacks, run from a worklist rather than by recursion. A pass says what the edges of a
// node are and what to do with each component.
template <typename Node>
class SCWorklistPass {
 public:
  explicit SCWorklistPass(SCArena& arena)
      : nodeStack(arena), boundaryStack(arena), component(arena), number(arena), leader(arena), worklist_(arena) {}
  virtual ~SCWorklistPass() = default;

  void Visit(Node* root) { Search(root, VirtualEdges{*this}); }
  virtual void Run() {
    Init();
    VisitAll();
  }

 protected:
  virtual void OnComponent() = 0;
  virtual bool IsEdgeFollowed(const Node* node, u32 edge) const = 0;
  virtual void VisitAll() = 0;
  virtual u32 EdgeCount(const Node* node) const = 0;
  virtual Node* EdgeTarget(const Node* node, u32 edge) const = 0;
  virtual void Init() = 0;
  virtual u32 IdOf(const Node* node) const = 0;

  virtual bool IsInComponent(const Node* node) const {
    const u32 id = IdOf(node);
    return id < leader.size() && !component.empty() && leader[id] == component[0];
  }

  // `index` counts the members popped so far, of `count`.
  virtual void AddToComponent(Node* node, u32 /*index*/, u32 /*count*/) { component.push_back(node); }

  // Adds a member so that a cycle's first place holds its header: the member that `isHeader` marks, when it is the
  // first popped or no earlier one took the place, else the last member popped.
  void AddToHeadedComponent(Node* node, u32 index, u32 count, bool isHeader) {
    if (count == 1) {
      component.push_back(node);
      return;
    }
    if (index == 0) component.push_back(nullptr);
    if ((isHeader && (index == 0 || !component[0])) || (index == count - 1 && !component[0])) {
      component[0] = node;
    } else {
      component.push_back(node);
    }
  }

  // Nodes made while the search runs are unvisited.
  u32& NumberOf(const Node* node) { return number.At(IdOf(node)); }
  Node*& LeaderOf(const Node* node) { return leader.At(IdOf(node)); }
  Node* LeaderOrNull(const Node* node) const {
    const u32 id = IdOf(node);
    return id < leader.size() ? leader[id] : nullptr;
  }

  SCArenaVector<Node*> nodeStack;    // Visited nodes whose component is still open.
  SCArenaVector<u32> boundaryStack;  // The preorder numbers that bound the open components.
  SCArenaVector<Node*> component;    // The component closed last.
  // By node id: 0 unvisited; the 1-based place in `nodeStack` while open; then the component's number, which is above
  // every preorder number because the count starts at the number of nodes.
  SCArenaVector<u32> number;
  u32 componentCounter = 0;
  SCArenaVector<Node*> leader;  // By node id: the first member of an accepted cycle.

  // The search from `root`, asking `edges` for a node's id (`Id`), its edge count (`EdgeCount`) and the target of each
  // edge, null where the edge is not followed (`Target`). A pass that knows its graph hands in its own questions,
  // which are then inline; Visit asks the virtual ones.
  //
  // A node comes up again once the targets that its scan found unvisited are finished, and its edges are scanned again
  // then, since the pass may have changed them meanwhile. Where `edges` also has an `Epoch`, a count that moves with
  // every such change, a node that comes up at the epoch of its last scan is not scanned again: its targets are all
  // visited then, and each is either finished or bounds no open component that the last scan left.
  template <typename Edges>
  void Search(Node* root, const Edges& edges);

 private:
  static constexpr u32 kUnscanned = UINT32_MAX;

  struct SearchEntry {
    Node* node;
    u32 scannedAt = kUnscanned;  // The epoch of the node's last scan from this entry.
  };

  template <typename Edges>
  static constexpr bool kKeepsScans = requires(const Edges& edges) {
    { edges.Epoch() } -> std::convertible_to<u32>;
  };

  // Pushes the unvisited targets and tells whether there were none; the visited ones close the open components down
  // to theirs.
  template <typename Edges>
  bool ScanEdges(const Node* node, const Edges& edges) {
    bool allEdgesSeen = true;
    for (u32 edge = 0, count = edges.EdgeCount(node); edge < count; ++edge) {
      Node* const target = edges.Target(node, edge);
      if (!target) continue;
      const u32 targetNumber = number.At(edges.Id(target));
      if (targetNumber != 0) {
        while (!boundaryStack.empty() && boundaryStack.back() > targetNumber) boundaryStack.pop_back();
      } else {
        allEdgesSeen = false;
        worklist_.push_back({target});
      }
    }
    return allEdgesSeen;
  }

  // What a scan of a node whose edges have not changed would find: every target visited, and none that would close
  // the open components down to its own.
  template <typename Edges>
  bool IsScanSettled(const Node* node, const Edges& edges) {
    for (u32 edge = 0, count = edges.EdgeCount(node); edge < count; ++edge) {
      const Node* const target = edges.Target(node, edge);
      if (!target) continue;
      const u32 targetNumber = number.At(edges.Id(target));
      if (targetNumber == 0 || (!boundaryStack.empty() && boundaryStack.back() > targetNumber)) return false;
    }
    return true;
  }

  struct VirtualEdges {
    const SCWorklistPass& pass;
    u32 Id(const Node* node) const { return pass.IdOf(node); }
    u32 EdgeCount(const Node* node) const { return pass.EdgeCount(node); }
    Node* Target(const Node* node, u32 edge) const {
      return pass.IsEdgeFollowed(node, edge) ? pass.EdgeTarget(node, edge) : nullptr;
    }
  };

  SCArenaVector<SearchEntry> worklist_;
};

template <typename Node>
template <typename Edges>
void SCWorklistPass<Node>::Search(Node* root, const Edges& edges) {
  worklist_.clear();
  worklist_.push_back({root});
  while (!worklist_.empty()) {
    Node* const node = worklist_.back().node;
    u32& nodeNumber = number.At(edges.Id(node));
    if (nodeNumber == 0) {
      nodeStack.push_back(node);
      nodeNumber = nodeStack.size();
      boundaryStack.push_back(nodeStack.size());
    }
    if constexpr (kKeepsScans<Edges>) {
      const u32 epoch = edges.Epoch();
      if (worklist_.back().scannedAt == epoch) {
        assert(IsScanSettled(node, edges));
      } else {
        worklist_.back().scannedAt = epoch;
        if (!ScanEdges(node, edges)) continue;
      }
    } else if (!ScanEdges(node, edges)) {
      continue;
    }

    const u32 own = number[edges.Id(node)];
    if (!boundaryStack.empty() && boundaryStack.back() == own) {
      component.clear();
      boundaryStack.pop_back();
      ++componentCounter;
      const u32 count = nodeStack.size() - own + 1;
      for (u32 index = 0; nodeStack.size() >= own; ++index) {
        Node* const member = nodeStack.pop_back();
        number[edges.Id(member)] = componentCounter;
        AddToComponent(member, index, count);
      }
      OnComponent();
    }
    worklist_.pop_back();
  }
}

}  // namespace qor::sc
