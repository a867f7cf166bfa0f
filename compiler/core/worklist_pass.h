// The search for strongly connected components that the loop analyses stand on. Each component is handed to the pass
// once every component that it reads from has been: values before the cycles that use them.
#pragma once

#include "compiler/core/arena.h"
#include "compiler/core/arena_vector.h"

namespace qor::sc {

// The path-based search with two stacks, run from a worklist rather than by recursion. A pass says what the edges of a
// node are and what to do with each component. Nodes have dense ids (`Id()`), which index `number` and `leader`.
template <typename Node>
class SCWorklistPass {
 public:
  explicit SCWorklistPass(SCArena& arena)
      : nodeStack(arena), boundaryStack(arena), component(arena), number(arena), leader(arena), worklist_(arena) {}
  virtual ~SCWorklistPass() = default;

  // The components that `root` reaches and that no earlier search closed.
  virtual void Visit(Node* root);
  virtual void Run() {
    Init();
    VisitAll();
  }

 protected:
  // Members are in `component`.
  virtual void OnComponent() = 0;
  virtual bool IsEdgeFollowed(const Node* node, u32 edge) const = 0;
  // Visits each node that is still unvisited, in the pass's order.
  virtual void VisitAll() = 0;
  // The node's edges run from the first to the last, inclusive; a last below the first means none.
  virtual i32 FirstEdge(const Node* node) const = 0;
  virtual i32 LastEdge(const Node* node) const = 0;
  virtual Node* EdgeTarget(const Node* node, u32 edge) const = 0;
  virtual void Init() = 0;

  virtual bool IsInComponent(const Node* node) const {
    const u32 id = node->Id();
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
  u32& NumberOf(const Node* node) { return number.At(node->Id()); }
  Node*& LeaderOf(const Node* node) { return leader.At(node->Id()); }
  Node* LeaderOrNull(const Node* node) const {
    const u32 id = node->Id();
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

 private:
  // Pushes the unvisited targets on the worklist and tells whether there were none; the visited ones close the open
  // components down to theirs.
  bool ScanEdges(const Node* node) {
    bool allEdgesSeen = true;
    for (i32 edge = FirstEdge(node), last = LastEdge(node); edge <= last; ++edge) {
      if (!IsEdgeFollowed(node, u32(edge))) continue;
      Node* const target = EdgeTarget(node, u32(edge));
      const u32 targetNumber = NumberOf(target);
      if (targetNumber != 0) {
        while (!boundaryStack.empty() && boundaryStack.back() > targetNumber) boundaryStack.pop_back();
      } else {
        allEdgesSeen = false;
        worklist_.push_back(target);
      }
    }
    return allEdgesSeen;
  }

  SCArenaVector<Node*> worklist_;  // Of the search in progress.
};

// A node comes up again once the targets that its scan found unvisited are finished, and its edges are scanned again
// then, since the pass may have changed them meanwhile.
template <typename Node>
void SCWorklistPass<Node>::Visit(Node* root) {
  worklist_.clear();
  worklist_.push_back(root);
  while (!worklist_.empty()) {
    Node* const node = worklist_.back();
    u32& nodeNumber = NumberOf(node);
    if (nodeNumber == 0) {
      nodeStack.push_back(node);
      nodeNumber = nodeStack.size();
      boundaryStack.push_back(nodeStack.size());
    }
    if (!ScanEdges(node)) continue;

    const u32 own = NumberOf(node);
    if (!boundaryStack.empty() && boundaryStack.back() == own) {
      component.clear();
      boundaryStack.pop_back();
      ++componentCounter;
      const u32 count = nodeStack.size() - own + 1;
      for (u32 index = 0; nodeStack.size() >= own; ++index) {
        Node* const member = nodeStack.pop_back();
        NumberOf(member) = componentCounter;
        AddToComponent(member, index, count);
      }
      OnComponent();
    }
    worklist_.pop_back();
  }
}

}  // namespace qor::sc
