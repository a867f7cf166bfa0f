// Induction variables of the middle IR.
//
// SCMiddleLoopInduction finds the cycles of the SSA graph (an instruction leads to the definitions of its sources)
// and asks of each whether it is a basic induction variable: a loop-header phi, one add of a loop-invariant value,
// and copies that pass the value through. A middle-IR value has four channels; an induction variable is one channel
// of one of them, the one that the header phi writes. The loop passes derive from it and say what to do with each
// cycle.
#pragma once

#include "compiler/middle/blocks/dominator_queries.h"
#include "compiler/middle/loops/worklist_passes.h"

namespace qor::sc {

class SCMiddleLoopInduction : public SCInstWorklistPass {
 public:
  explicit SCMiddleLoopInduction(SCShaderUnit& unit);

  bool Changed() const { return changed; }

 protected:
  // The search visits the blocks in reverse postorder; edge e of an instruction leads to its operand numSrcs - e.
  bool IsEdgeFollowed(const SCInst* inst, u32 edge) const override;
  void VisitAll() override;
  i32 FirstEdge(const SCInst* /*inst*/) const override { return 0; }
  i32 LastEdge(const SCInst* inst) const override { return i32(inst->numSrcs) - 1; }
  SCInst* EdgeTarget(const SCInst* inst, u32 edge) const override;
  // The first place of a cycle is kept for its header phi.
  void AddToComponent(SCInst* inst, u32 index, u32 count) override;

  // Rebuilds the dominator tree and its tables, and makes every instruction unvisited.
  void PrepareSearch();

  // Questions about one instruction. Sources count from 0 here: source k is operand k + 1.
  virtual bool IsStepOp(const SCInst* inst) const;
  virtual bool IsCopy(const SCInst* inst) const;
  virtual bool IsHeaderPhi(const SCInst* inst) const;
  virtual bool IsSelfPhi(const SCInst* inst) const;
  virtual bool IsLoopExitPhi(const SCInst* inst) const;
  virtual bool IsIfJoinPhi(const SCInst* inst) const;
  // No phi passes an induction value through unchanged in the middle IR: the loop exits and joins have their own
  // definitions.
  virtual bool IsTransparentPhi(const SCInst* /*inst*/) const { return false; }
  virtual bool AcceptHeaderPhi(SCInst* phi);
  virtual bool IsLoopInvariant(const SCInst* def, const SCInst* phi) const;
  SCInst* GetSrcDef(const SCInst* inst, u32 k) const { return inst->GetSrcDef(k + 1); }
  u32 GetNumSrcs(const SCInst* inst) const;

  // Whether the component just closed is a basic induction variable; sets `headerPhi` and `stepInst`.
  bool IsInductionComponent();
  bool CheckInductionMember(SCInst* inst);

  SCInst* stepInst = nullptr;   // The add of the cycle.
  SCInst* headerPhi = nullptr;  // The cycle's phi in the loop header.
  SCBlock* header = nullptr;    // Of `headerPhi`.
  i32 ivChannel = -1;           // The channel that `headerPhi` writes.
  i32 ivSourceChannel = -1;     // The position that its loop-carried source reads.
  SCBlockDomTreeBuilder* domQuery = nullptr;
  bool changed = false;
};

// Memory states, which no arithmetic reads.
bool IsMemoryStateType(RegType type);

// A move that passes its source on as it is; a partial write may keep other channels beside it.
bool IsPlainMoveNoMods(const SCInst* inst);

// The value is the same in every iteration of any loop: a literal, or a constant that the program declares.
bool IsLiteralLike(const SCInst* inst);

}  // namespace qor::sc
