/*
 * Cuts out the bypass around loops known to be entered: the block between the loop header and the
 * join goes, along with the phi sources that came through it. The loops are collected before any
 * is changed, because collapsing deletes blocks from the unit being walked. Analyses are
 * invalidated once at the end, if anything was removed.
 */
#include "compiler/middle/loops/loop_exits.h"

#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/trivial_phis.h"

namespace qor::sc {
namespace {

bool IsAlwaysEntered(const SCLoopHeaderBlock* loop) { return loop->hasLoopKind && loop->knownDirection != 0; }

// Only a phi among the phis at the head of the block can become a move in their place.
void DropPhiSources(SCBlock* block, u32 k) {
  bool inHead = true;
  for (SCInst* const inst : block->InstsEarly()) {
    if (inst->IsLive() && inst->IsPhi()) {
      // The use is released while the operand still names its definition; resetting comes after.
      if (SCInst* const def = inst->GetSrcDef(k); def && !inst->Unit().KeepsUses()) def->UncountUse();
      inst->ResetOperand(k);
      inst->RemoveOperand(k);
      if (inHead && inst->IsFlaggedTypeDst() && FindUniqueSrcDef(inst)) ReducePhiToMove(inst, 1);
    }
    inHead = inHead && inst->IsPhi();
  }
}

bool CollapseExit(SCLoopHeaderBlock* loop) {
  SCBlock* const skip = loop->GetSucc(1);
  SCBlock* const after = skip ? skip->GetSucc(0) : nullptr;
  // With a single predecessor, the join is reached through the skip block alone and would be cut
  // off without it.
  if (!after || after->preds.size() == 1) return false;
  // Predecessors count from 0 and phi sources from 1, so predecessor 1 is source 2. The index must
  // be looked up while the edge from the skip block still exists.
  DropPhiSources(after, u32(after->FindPredIndex(skip)) + 1);
  loop->RemoveEdge(skip);
  skip->RemoveEdge(after);
  DeleteBlock(skip);
  return true;
}

}  // namespace

void CollapseLoopExitBlocks(SCShaderUnit& unit) {
  SCArenaVector<SCLoopHeaderBlock*> loops(unit.Compiler().PassArena());
  for (SCBlock* const block : unit.Blocks()) {
    if (auto* const loop = block->As<SCLoopHeaderBlock>(); loop && IsAlwaysEntered(loop)) loops.push_back(loop);
  }
  bool removed = false;
  // The non-short-circuit |= makes CollapseExit run for every loop, even after one has succeeded.
  for (SCLoopHeaderBlock* const loop : loops) removed |= CollapseExit(loop);
  if (removed) unit.InvalidateAnalyses();
}

}  // namespace qor::sc
