// Which functions call which, and how deep the stack of a wave can grow.
#pragma once

#include "compiler/core/tree_set.h"

namespace qor::sc {

class SCCfg;
class SCFunctionRegion;
struct SCFunctionInterface;

class SCCallGraph {
 public:
  static constexpr u32 kGranule = 16;
  // When recursion or an unknown callee leaves the depth open, each lane gets this much.
  static constexpr u64 kDynamicStackBytes = 16000;

  explicit SCCallGraph(SCCfg& cfg);

  void Build();
  // Gives each frame-top allocation the size of its frame.
  void SetFrameSizes();
  // The most bytes of each lane that a chain of calls from the main function takes; kDynamicStackBytes if that is
  // open.
  u64 MaxStackDepth();

  // Per lane: the locals, the outgoing call area and the spill area, rounded up to the granule.
  u64 FrameSize(const SCFunctionInterface& function) const;

  bool IsRecursive() const { return recursive_; }
  bool HasUnknownCallee() const { return unknownCallee_; }

  // The numbers of the functions that the function calls, and of those that call it; null for one the graph lacks.
  const ArenaTreeSet* CalleesOf(const SCFunctionRegion& function) const;
  const ArenaTreeSet* CallersOf(const SCFunctionRegion& function) const;

 private:
  struct Node {
    explicit Node(SCArena& arena) : callees(arena), callers(arena) {}

    SCFunctionInterface* interface = nullptr;
    SCFunctionRegion* region = nullptr;
    // By number: one edge however many calls.
    ArenaTreeSet callees;
    ArenaTreeSet callers;
    u64 depth = 0;
    bool visiting = false;
    bool done = false;
  };

  Node& NodeOf(SCFunctionRegion* function);
  void AddEdge(Node& caller, Node& callee);

  SCCfg& cfg_;
  ArenaTreeMap<u32, Node> nodes_;  // By the number of the function's interface.
  Node* root_ = nullptr;
  bool recursive_ = false;
  bool unknownCallee_ = false;
};

// Gives the frames their sizes, the shader its stack, and turns the stack pseudos into arithmetic on the registers
// that hold the stack's offsets. True if there was a pseudo to lower.
bool LowerStackAllocs(SCCfg& cfg);

}  // namespace qor::sc
