// Global code motion of the middle IR: instructions move out of loops.
//
// Each instruction that may move has an earliest block, the deepest of its sources' blocks, and a latest one, the
// nearest common dominator of its uses. The motion walks the dominator tree from the latest block up to the earliest
// and places the instruction in the block of least loop nesting on the way. It is the second half of value numbering
// in code-motion mode: the numbering records each instruction's earliest block, its place in the numbering order,
// and, for an instruction that equal ones were merged into, the block where it can serve all of them. Blocks are
// handed over in reverse topological order of the control flow, so every use of a value is recorded before the
// value is placed.
#pragma once

#include "compiler/middle/blocks/dominator_queries.h"
#include "compiler/middle/loops/worklist_passes.h"

namespace qor::sc {

// Declarations and control: never numbered, moved or merged.
bool IsOpaque(const SCInst* inst);

// A value in a temporary that only its own instruction writes.
bool IsOrdinaryTempDef(const SCInst* inst);

class SCGlobalCodeMotion : public SCBlockWorklistPass {
 public:
  explicit SCGlobalCodeMotion(SCShaderUnit& unit);

  // The dominator tables that the numbering and the motion ask; `rebuild` recomputes the tree in the blocks first.
  void BuildDomQuery(bool rebuild);
  const SCBlockDomTreeBuilder& DomQuery() const { return *domQuery_; }

  // Instructions that stay where they are, and blocks that take no moved instruction.
  bool IsPinned(const SCInst* inst) const;
  static bool IsStructured(const SCBlock* block);

  // What the numbering records, by instruction.
  void ComputeEarly(SCInst* inst);
  bool HasEarly(const SCInst* inst) const { return Early(inst) != nullptr; }
  SCBlock* Early(const SCInst* inst) const { return Lookup(early_, inst); }
  SCBlock* SharedPlacement(const SCInst* inst) const { return Lookup(sharedPlacement_, inst); }
  void SetSharedPlacement(const SCInst* inst, SCBlock* block) { sharedPlacement_.At(inst->Id()) = block; }
  void SetSequence(const SCInst* inst, u32 sequence) { sequence_.At(inst->Id()) = sequence; }
  // Other instructions were merged into this one.
  void MarkRepresentative(const SCInst* inst) { representative_.At(inst->Id()) = true; }
  // Only instructions of its own block that stay where they are read it: it stays beside them.
  void MarkUsedInOwnBlock(const SCInst* inst) { usedInOwnBlock_.At(inst->Id()) = true; }

 protected:
  void OnComponent() override;
  bool IsEdgeFollowed(const SCBlock* block, u32 edge) const override { return block->GetSucc(edge) != nullptr; }
  void VisitAll() override;
  i32 FirstEdge(const SCBlock* /*block*/) const override { return 0; }
  i32 LastEdge(const SCBlock* block) const override { return i32(block->succs.size()) - 1; }
  SCBlock* EdgeTarget(const SCBlock* block, u32 edge) const override { return block->GetSucc(edge); }
  void Init() override;

 private:
  template <typename T>
  static T Lookup(const SCArenaVector<T>& table, const SCInst* inst) {
    return inst->Id() < table.size() ? table[inst->Id()] : T();
  }

  void RecordUses(SCInst* inst);
  SCBlock* ComputeLate(const SCInst* inst) const;
  SCBlock* ChooseTarget(SCInst* inst, SCBlock* late) const;
  void Move(SCInst* inst, SCBlock* target);

  SCShaderUnit& unit_;
  SCArena& arena_;
  SCArenaVector<SCArenaVector<SCInst*>*> users_;  // These six by instruction id.
  SCArenaVector<SCBlock*> early_;
  SCArenaVector<SCBlock*> sharedPlacement_;
  SCArenaVector<u32> sequence_;
  SCArenaVector<u8> representative_;
  SCArenaVector<u8> usedInOwnBlock_;
  SCArenaVector<u32> listPosition_;  // By block id.
  SCBlockDomTreeBuilder* domQuery_ = nullptr;
};

}  // namespace qor::sc
