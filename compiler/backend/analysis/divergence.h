// Which machine instructions may give different values in different lanes of a wave. Divergence starts at what is
// per-lane by nature (lane ids, inputs, interpolation, atomics, calls) and spreads along data flow to the readers of a
// divergent value, and along control flow to the phis where a divergent branch joins and to the branches inside the
// region that such a branch controls.
#pragma once

#include "compiler/core/bit_vector.h"
#include "compiler/machine/cfg/dominators.h"

namespace qor::sc {

class SCUseMap;

class SCDivergenceAnalysis {
 public:
  // The use map is the caller's, and must stay up to date while the analysis is in use. Everything else lives in the
  // pass arena.
  SCDivergenceAnalysis(SCCompiler& compiler, const SCUseMap& uses);

  // Writes the dominator and post-dominator trees into the blocks' links, and classifies every instruction.
  void Run();

  // Classifies an instruction made or rewritten after Run, from what its sources are now and, for a branch, the
  // divergent branches that control its block. Its readers are left as they are: call this for new instructions in
  // the order in which they read each other.
  void UpdateInst(const SCMachineInst& inst);

  bool IsDivergent(const SCMachineInst& inst) const;
  // The block runs only as far as a divergent branch lets it.
  bool IsUnderDivergentControl(const SCMachineBlock& block) const;
  // The block's phis were made divergent because a divergent branch joins there.
  bool IsDivergentJoin(const SCMachineBlock& block) const;

 private:
  bool IsBranchUnderDivergentControl(const SCMachineInst& inst) const;
  bool MayCarryDivergence(const SCMachineInst& inst) const;
  bool IsDivergentByNature(const SCMachineInst& inst) const;
  void BuildTrees();
  void BuildControlDependences();
  void MarkInst(SCMachineInst* inst);
  void MarkJoinPhis(const SCMachineBlock& block);
  void PropagateFromInst(SCMachineInst* inst);
  void PropagateFromBlock(SCMachineBlock* block);

  SCCompiler& compiler_;
  SCCfg& cfg_;
  const SCUseMap& uses_;
  SCArena& arena_;
  SCDomTreeQuery* postDominators_ = nullptr;
  SCArenaVector<SCMachineBlock::BlockVector> frontiers_;   // By block id.
  SCArenaVector<SCMachineBlock::BlockVector> controlled_;  // By branch block id: the blocks that it controls.

  SCBitVector divergentInsts_;    // By instruction id.
  SCBitVector divergentControl_;  // By block id.
  SCBitVector divergentJoins_;    // By block id.
  SCBitVector fenceBlocks_;       // By block id: those whose branches divergent control leaves alone.
  SCArenaVector<SCMachineInst*> instWork_;
  SCArenaVector<SCMachineBlock*> blockWork_;
};

}  // namespace qor::sc
