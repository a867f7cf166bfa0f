/*
 * Solves backward liveness over SSA instruction ids, following calls into subroutines and back,
 * and holds the peak against a size limit. The constructor repeats Update until no set grows, with
 * AddEdge carrying values and phi sources over one edge. MeasurePeakLiveValues then walks each
 * block backward from its live-out set, and CheckProgramSize fails the compile on the result.
 */
#include "compiler/middle/ssa/value_liveness.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

namespace {

// A value of its own register, as opposed to a literal, a fixed register or a value that nothing defines.
bool IsSsaValue(const SCInst* inst) { return inst->IsFlaggedTypeDst(); }

}  // namespace

SCValueLiveness::SCValueLiveness(SCShaderUnit& unit) : unit_(unit) {
  SCArena& arena = unit.Compiler().PassArena();
  sets_ = {arena.NewArray<Sets>(unit.NumBlockIds()), unit.NumBlockIds()};
  for (const SCBlock* const block : unit.Blocks()) {
    // The vectors are sized once, so an instruction created later has no bit in them.
    sets_[block->Id()] = {SCBitVector(arena, unit.NumInstIds()), SCBitVector(arena, unit.NumInstIds())};
  }
  // Sets only gain members, so the rounds end. Post order tends to visit successors first, which
  // carries values far in one round; the second sweep takes in blocks outside that order.
  for (bool changed = true; changed;) {
    changed = false;
    for (SCBlock* const block : unit.GetPostOrder()) changed |= Update(block);
    for (SCBlock* const block : unit.Blocks()) changed |= Update(block);
  }
}

const SCBitVector& SCValueLiveness::LiveIn(const SCBlock* block) const { return sets_[block->Id()].in; }
const SCBitVector& SCValueLiveness::LiveOut(const SCBlock* block) const { return sets_[block->Id()].out; }

// What is live into `to`, less its phis, and the phis' sources for this edge.
void SCValueLiveness::AddEdge(SCBitVector& out, SCBlock* to, u32 operand) const {
  for (const u32 id : sets_[to->Id()].in) {
    out.Set(id);
  }
  for (const SCInst* const phi : to->Insts()) {
    if (!phi->IsPhi()) continue;
    out.Clear(phi->Id());
  }
  // Sources go in after the clearing because a phi may read another phi of the same block, as when
  // a loop swaps two values.
  for (const SCInst* const phi : to->Insts()) {
    if (!phi->IsPhi()) continue;
    if (const SCInst* const def = phi->GetSrcDef(operand); def && IsSsaValue(def)) out.Set(def->Id());
  }
}

bool SCValueLiveness::Update(SCBlock* block) {
  SCArena& arena = unit_.Compiler().PassArena();
  SCBitVector out(arena, unit_.NumInstIds());
  if (auto* const call = block->As<SCCallBlock>(); call && call->callee) {
    // Phi sources count from 1: the caller at index 2 supplies operand 3.
    AddEdge(out, call->callee, u32(call->callee->FindCallerIndex(call)) + 1);
  }
  if (const auto* const exit = block->As<SCSubrExitBlock>()) {
    // What is live behind a call is live out of the subroutine's exit, so values that merely
    // outlast the call count inside the subroutine too.
    for (SCCallBlock* const caller : exit->entry->callers) {
      if (SCBlock* const next = caller->GetSucc(0)) AddEdge(out, next, u32(next->FindPredIndex(caller)) + 1);
    }
  }
  for (SCBlock* const succ : block->succs) AddEdge(out, succ, u32(succ->FindPredIndex(block)) + 1);

  SCBitVector in(arena, out);
  for (const SCInst* const inst : block->InstsReversed()) {
    if (!inst->IsLive()) continue;
    in.Clear(inst->Id());
    // AddEdge makes a phi's sources live out of the predecessors instead.
    if (inst->IsPhi()) continue;
    for (const u32 k : inst->Srcs()) {
      if (const SCInst* const def = inst->GetSrcDef(k); def && IsSsaValue(def)) in.Set(def->Id());
    }
  }
  Sets& sets = sets_[block->Id()];
  // Both sets take their new members, whichever of them changed.
  const bool inChanged = sets.in.OrWith(in);
  const bool changed = sets.out.OrWith(out) || inChanged;
  return changed;
}

u64 MeasurePeakLiveValues(SCShaderUnit& unit) {
  const SCValueLiveness liveness(unit);
  SCBitVector live(unit.Compiler().PassArena(), unit.NumInstIds());
  u64 peak = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    live.CopyFrom(liveness.LiveOut(block));
    u64 count = live.Count();
    peak = std::max(peak, count);
    for (const SCInst* const inst : block->InstsReversed()) {
      if (!inst->IsLive()) continue;
      // Sources join before the result leaves, as both need room at once: with only c live after c
      // = a + b, the count goes from 1 to 3, then drops to 2.
      for (u32 k = inst->numSrcs; k >= 1; --k) {
        const SCInst* const def = inst->GetSrcDef(k);
        if (!def || !IsSsaValue(def) || !live.Insert(def->Id())) continue;
        peak = std::max(peak, ++count);
      }
      if (IsSsaValue(inst) && live.Test(inst->Id())) {
        live.Clear(inst->Id());
        --count;
      }
    }
  }
  return peak;
}

void CheckProgramSize(SCShaderUnit& unit, const SCProgramSizeLimit& limit) {
  if (!limit.checked) return;
  // With 128 registers and a factor of 4, a peak of 512 passes and 513 fails.
  if (MeasurePeakLiveValues(unit) > u64(i32(limit.registers * limit.factor))) {
    unit.Compiler().Fail(SCError::ProgramTooLarge);
  }
}

}  // namespace qor::sc
