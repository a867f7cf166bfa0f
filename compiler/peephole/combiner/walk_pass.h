// The pass that walks the machine graph with the peephole combiner.
#pragma once

#include "compiler/core/worklist_pass.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {

// The components of the graph whose edges lead from each block to its predecessors come out in the order of the
// control flow: each after every block that can reach it, the blocks of a cycle together.
class SCCombinerPass final : public SCWorklistPass<SCMachineBlock> {
 public:
  // `secondRun` is set on the run after the expansion of instructions.
  SCCombinerPass(SCCfg& cfg, bool secondRun);

  void Run() override;
  SCPeepholeCombiner& Combiner() { return combiner_; }

 private:
  // The results of calls and the arguments of functions reach their readers through merges of their own, which are
  // numbered apart from the call.
  void SplitOutsideValues(SCMachineInst* inst);
  void Init() override;
  // Each function from its exit back to its entry, with code motion told which function it is in.
  void VisitAll() override;
  // The blocks of a cycle in layout order, from the header of the root's region.
  void OnComponent() override;
  void OrderCycle();
  void NumberComponent();

  // The search goes from each block to its predecessors, and from the exit of a loop to its footer.
  bool IsEdgeFollowed(const SCMachineBlock*, u32) const override { return true; }
  i32 FirstEdge(const SCMachineBlock* /*block*/) const override { return 0; }
  i32 LastEdge(const SCMachineBlock* block) const override { return i32(EdgeCount(block)) - 1; }
  SCMachineBlock* EdgeTarget(const SCMachineBlock* block, u32 index) const override;
  u32 EdgeCount(const SCMachineBlock* block) const;

  bool EdgeCounts(const SCMachineBlock* pred, const SCMachineBlock* block) const;
  bool IsExecutable(SCMachineBlock* block, bool& newly);
  bool VisitBlock(SCMachineBlock* block);
  // Forwards the sources of the block's instructions where a removal since `forwardedAt`, the count of removals when
  // they were forwarded last, may lead them further, and simplifies its phis; true if a phi went.
  bool RefinePhis(SCMachineBlock* block, u32& forwardedAt);
  // Forwards the sources of the blocks that the walk may have left reading a removed destination. True if every source
  // reached the end of its records.
  bool ForwardUnsettled();

  SCCfg& cfg_;
  SCArena& arena_;
  SCPeepholeCombiner combiner_;
  SCArenaVector<u32> layout_;                 // By block id.
  SCArenaVector<SCMachineBlock*> loopExits_;  // By the id of a loop's exit: the loop's footer.
  // Blocks whose readers may precede what a rewrite removed: those not visited, those of a cycle whose phis were not
  // refined after its valid visit, and a block that is its own predecessor.
  SCArenaVector<SCMachineBlock*> unsettled_;
  // Counts the instructions that the valid visits and the refinement of phis took out: each forward record comes with
  // one.
  u32 removals_ = 0;
  static constexpr u32 kNotForwarded = UINT32_MAX;
  SCArenaVector<u32> forwardedAt_;  // By member of the cycle: the removals when its sources were forwarded last.
};

}  // namespace qor::sc
