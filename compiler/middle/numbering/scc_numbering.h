// Value numbering of the middle IR, component by component of the control flow: a loop is one component, and every
// other block one of its own, each handed over after the components that flow into it.
//
// Outside code-motion mode each instruction gets the number of its value, from its opcode, settings and the numbers
// of its sources. A loop is numbered optimistically: a phi at its head first takes only what comes from outside, and
// the loop is numbered again, with fresh tables, until the numbers hold still; then once more against the lasting
// tables. Against those, each instruction's constant indices are folded first, then it is simplified and each of its
// channels numbered, with the numbers that the simplifiers read; the optimistic rounds only number whole instructions.
// An instruction whose value a dominating one has is then removed in favour of that one. With `unreachable`,
// a branch whose test is known leaves the other side unreachable, and a phi behind it that only one reachable
// predecessor feeds reads what that predecessor gives.
//
// In code-motion mode the numbering removes an instruction whose computation another one already makes, keeping
// the first as the representative. The representative may lie in a sibling block, as long as its earliest block,
// the deepest of its sources' blocks, dominates both; it then records the block where it can serve them all, and
// the code motion that follows moves it there. Each instruction's earliest block and its place in the numbering
// order go to the code motion too.
#pragma once

#include "compiler/middle/loops/worklist_passes.h"
#include "compiler/middle/numbering/value_numbering.h"

namespace qor::sc {

class SCGlobalCodeMotion;

class SCMiddleWalkPass : public SCBlockWorklistPass {
 public:
  struct Modes {
    bool codeMotion = false;      // Merge equal computations and prepare their motion.
    bool rebuildDomTree = false;  // Recompute the dominator tree in the blocks first.
    bool unreachable = false;     // Track which blocks can run.
  };

  SCMiddleWalkPass(SCShaderUnit& unit, Modes modes);

  void Run() override;
  // In code-motion mode, after Run.
  void MoveCode();

  // Instructions removed in favour of others.
  u32 MergedInsts() const { return merged_; }
  bool SawUnreachable() const { return sawUnreachable_; }
  // The numbers of each channel, as the last numbering against the lasting tables gave them.
  SCValueNumbering& ChannelValues() { return channels_; }

 protected:
  void OnComponent() override;
  bool IsEdgeFollowed(const SCBlock* /*block*/, u32 /*edge*/) const override { return true; }
  void VisitAll() override;
  i32 FirstEdge(const SCBlock* /*block*/) const override { return 0; }
  i32 LastEdge(const SCBlock* block) const override { return i32(EdgeCount(block)) - 1; }
  SCBlock* EdgeTarget(const SCBlock* block, u32 edge) const override;
  u32 EdgeCount(const SCBlock* block) const;
  void Init() override;

 private:
  struct KeyTraits {
    static u64 Hash(const SCInst* inst);
    static bool Equal(const SCInst* a, const SCInst* b);
  };

  struct WordsTraits {
    static u64 Hash(std::span<const u32> key);
    static bool Equal(std::span<const u32> a, std::span<const u32> b);
  };
  using ValueKeys = SCHashMap<std::span<const u32>, u32, WordsTraits>;

  // Outside code-motion mode.
  void NumberComponent();
  bool NumberBlockValues(SCBlock* block);
  bool NumberInst(SCInst* inst);
  u32 LookupKey();
  bool MakeKey(const SCInst* inst);
  bool MakePhiKey(const SCInst* phi, u32& sole);
  bool UpdateReachable(SCBlock* block);
  void DecideBranch(SCInst* test);
  SCInst* ReachableSource(const SCInst* phi) const;
  void Forward(SCInst* phi, SCInst* source);
  void SimplifyAndNumberChannels(SCInst* inst);
  void LookPastRemovedFixedWrites(SCInst* inst);
  void ReplaceEqualValues();
  u32 KnownValue(const SCInst* inst) const { return inst->Id() < values_.size() ? values_[inst->Id()] : 0; }
  u32 TakeValue() { return nextValue_++; }

  void CountBlockUses(SCBlock* block);
  void NumberBlock(SCBlock* block);
  void NumberValue(SCInst* inst);
  bool HasKey(const SCInst* inst) const;
  bool IsAvailable(const SCInst* representative, const SCInst* inst) const;
  void Replace(SCInst* inst, SCInst* representative);
  void ForwardSources(SCInst* inst);
  SCInst* LiveEnd(SCInst* def) const;

  SCShaderUnit& unit_;
  Modes modes_;
  SCGlobalCodeMotion* motion_;
  SCHashMap<const SCInst*, SCInst*, KeyTraits> available_;
  SCArenaVector<SCInst*> replacements_;  // By instruction id: what a removed instruction's readers read instead.
  SCArenaVector<u32> listPosition_;      // By block id.
  SCArenaVector<u32> blockUses_;         // By instruction id: readers in its block that stay where they are.
  u32 sequence_ = 0;
  u32 merged_ = 0;

  SCArenaVector<u32> values_;  // By instruction id; 0 where none is known yet.
  SCValueNumbering channels_;
  SCArenaVector<SCInst*> srcDefs_;  // The sources of the instruction being simplified, as they were.
  ValueKeys* validKeys_;
  ValueKeys* currentKeys_;
  ValueKeys* optimisticKeys_ = nullptr;
  SCArenaVector<u32> key_;
  u32 nextValue_ = kFirstValue;
  bool sawUnreachable_ = false;

  static constexpr u32 kFirstValue = 4;
};

// Merges equal computations across the unit and moves instructions out of loops. Gives how many were merged.
u32 RunGlobalCodeMotion(SCShaderUnit& unit);

}  // namespace qor::sc
