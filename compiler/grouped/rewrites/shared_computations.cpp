// Equal adds and multiplies are merged into one, and an instruction is hoisted to the earliest place where its sources
// are defined, so that it dominates the equal computations it stands for.
#include "compiler/grouped/rewrites/rewrite_support.h"
#include "compiler/grouped/rewrites/value_rewrites.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/channels/trivial_phis.h"

namespace qor::sc {
namespace {

bool IsShared(const SCInst* def) {
  return def && def->HasUses() && (def->Has(InstFlag::Needed) || def->GetUseCount() != 1);
}

bool ReadSame(const SCInst* a, u32 j, const SCInst* b, u32 k) {
  return a->GetSrcDef(j) == b->GetSrcDef(k) && a->GetSwizzle(j) == b->GetSwizzle(k) &&
         a->GetSrcNeg(j) == b->GetSrcNeg(k) && a->GetSrcAbs(j) == b->GetSrcAbs(k);
}

bool ReadsPair(const SCInst* inst, const SCInst* a, const SCInst* b) {
  const SCInst* const first = inst->GetSrcDef(1);
  const SCInst* const second = inst->GetSrcDef(2);
  return (first == a && second == b) || (first == b && second == a);
}

bool BlockDominates(const SCBlock* dominator, const SCBlock* block) {
  for (; block; block = block->idom) {
    if (block == dominator) return true;
  }
  return false;
}

SCBlock* PostLoopFooterOf(const SCBlock* header) { return header->As<SCLoopHeaderBlock>()->postLoopFooter; }

// A value defined in a loop's header is the one of the iteration at hand inside the loop, and the last one after it:
// an instruction inside and one after the loop do not compute the same.
bool SplitByLoopExit(const SCInst* kept, const SCInst* other) {
  for (const u32 k : {1u, 2u}) {
    const SCInst* const def = kept->GetSrcDef(k);
    if (!def || !def->Block()->IsLoopHeader()) continue;
    const SCBlock* const exit = PostLoopFooterOf(def->Block());
    if (BlockDominates(exit, kept->Block()) != BlockDominates(exit, other->Block())) return true;
  }
  return false;
}

bool ComputesSame(const SCInst* kept, const SCInst* other) {
  if (kept->mask != other->mask || kept->Has(InstFlag::Clamp) != other->Has(InstFlag::Clamp) ||
      kept->outputScale != other->outputScale || kept->modes != other->modes || kept->numSrcs != other->numSrcs) {
    return false;
  }
  for (const u32 k : OperandIndices{kept->GetNumFixedSrcs() + 1, kept->numSrcs}) {
    if (kept->GetSrcDef(k) != other->GetSrcDef(k)) return false;
  }
  const bool straight = ReadSame(kept, 1, other, 1) && ReadSame(kept, 2, other, 2);
  const bool crosswise = ReadSame(kept, 1, other, 2) && ReadSame(kept, 2, other, 1);
  return (straight || crosswise) && !SplitByLoopExit(kept, other);
}

// Each reader of `old` reads `replacement`; readers that are phis are noted.
void RedirectReaders(SCInst* old, SCInst* replacement, SCArenaVector<SCInst*>& phis) {
  while (!old->users.empty()) {
    SCInst* const reader = old->users.back();
    if (reader->GetExtraSrcDef() == old) {
      reader->AddExtraSrc(replacement);
      continue;
    }
    if (reader->IsPhi()) phis.push_back(reader);
    for (const u32 k : reader->Srcs()) {
      if (reader->GetSrcDef(k) != old) continue;
      reader->SetSrcDef(k, replacement);
      break;
    }
  }
}

// A phi whose sources all became one value is read as that value; the phi stays, without readers.
void BypassMergedPhis(SCArenaVector<SCInst*>& phis) {
  while (!phis.empty()) {
    SCInst* const phi = phis.back();
    phis.pop_back();
    if (SCInst* const value = FindUniqueSrcDef(phi)) RedirectReaders(phi, value, phis);
  }
}

// ---- Hoisting

// Computed once a constant-cache index, which moves along with the instruction that reads it.
bool IsCoMoved(const SCInst* def, const SCShaderUnit& unit) {
  if (!def->Is(IrOp::SecondaryResult) || (def->DstType() != RegType::Kc && def->DstType() != RegType::KcAl)) {
    return false;
  }
  const SCInst* const index = def->GetSrcDef(1);
  return index && index->Block() == unit.Entry();
}

bool StaysInPlace(const SCInst* inst) {
  if (inst->IsPhi() || inst->Is(IrOp::Export, IrOp::Export105, IrOp::RingWrite) || inst->numSrcs == 0) return true;
  if (inst->Has(InstFlag::Held)) return true;
  return inst->Has(OpTrait::Kill) && inst->DstType() == RegType::Kill &&
         !inst->Block()->flags.Has(BlockFlag::AlwaysExecuted);
}

struct HoistPlan {
  SCBlock* block = nullptr;
  SCInst* after = nullptr;  // Null: at the head of the block, after its phis.
};

class Hoister {
 public:
  Hoister(SCInst* inst, SCShaderUnit& unit)
      : inst_(inst), unit_(unit), coMoved_(unit.Compiler().PassArena()), defBlocks_(unit.Compiler().PassArena()) {}

  void Run() {
    if (StaysInPlace(inst_) || !NoteDefs()) return;
    const std::optional<HoistPlan> plan = Plan(TargetBlock());
    if (!plan || !IsAbove(*plan)) return;
    Place(*plan);
    MoveCoMovedDefs();
  }

 private:
  // False when a source is defined right before the instruction: it is in place.
  bool NoteDefs() {
    for (const u32 k : inst_->Srcs()) {
      SCInst* const def = inst_->GetSrcDef(k);
      if (!def) continue;
      if (IsCoMoved(def, unit_)) {
        coMoved_.push_back(def);
        continue;
      }
      if (def == inst_->Prev()) return false;
      defBlocks_.push_back(def->Block());
      if (def->Block() == unit_.Entry()) continue;
      if (candidate_ && candidate_ != def->Block()) oneCandidate_ = false;
      candidate_ = def->Block();
    }
    return true;
  }

  SCBlock* TargetBlock() const {
    if (!candidate_) return unit_.Entry();
    if (oneCandidate_) return candidate_;
    for (SCBlock* block = inst_->Block(); block; block = block->idom) {
      if (std::find(defBlocks_.begin(), defBlocks_.end(), block) != defBlocks_.end()) return block;
    }
    return unit_.Entry();
  }

  std::optional<HoistPlan> Plan(SCBlock* target) const {
    if (target->IsLoopHeader()) {
      SCBlock* const exit = PostLoopFooterOf(target);
      if (!oneCandidate_) return HoistPlan{target->GetSucc(0)};
      for (SCBlock* block = inst_->Block(); block; block = block->idom) {
        if (block == exit) break;
        if (block == target) return HoistPlan{target->GetSucc(0)};
      }
      return HoistPlan{exit->GetSucc(0)};
    }
    if (target->IsIfFooter()) return HoistPlan{target->GetSucc(0)};
    SCInst* const start = target == inst_->Block() ? inst_->Prev() : target->EndMarker()->Prev();
    for (SCInst* x = start; x != target->BeginMarker(); x = x->Prev()) {
      if (x->IsPhi() || (target == unit_.Entry() && x->IsDeclarationLike()) || DefinesPlacedSrc(x)) {
        return HoistPlan{target, x};
      }
    }
    return std::nullopt;
  }

  bool DefinesPlacedSrc(const SCInst* x) const {
    for (const u32 k : inst_->Srcs()) {
      if (inst_->GetSrcDef(k) == x && !IsCoMoved(x, unit_)) return true;
    }
    return false;
  }

  // The place must dominate where the instruction is, or its readers would lose their definition.
  bool IsAbove(const HoistPlan& plan) const {
    if (!plan.block || !BlockDominates(plan.block, inst_->Block())) return false;
    if (plan.block != inst_->Block()) return true;
    if (!plan.after) return false;
    return plan.after != inst_ && plan.after->Dominates(inst_);
  }

  void Place(const HoistPlan& plan) {
    if (plan.after) {
      if (plan.after->Next() == inst_) return;
      plan.block->InsertAfter(plan.after, inst_);
    } else {
      plan.block->InsertAfterPhis(inst_);
    }
  }

  void MoveCoMovedDefs() {
    SCBlock* const block = inst_->Block();
    for (SCInst* const def : coMoved_) {
      if (def->Block() == block ? IsBehindBarrier(def)
                                : block != def->Block() && StrictlyDominates(block, def->Block()))
        block->InsertBefore(inst_, def);
    }
  }

  // Walking back from the instruction meets a phi, the head of the block or a declaration before `def`.
  bool IsBehindBarrier(const SCInst* def) const {
    const bool inEntry = inst_->Block() == unit_.Entry();
    for (SCInst* x = inst_->Prev(); x != inst_->Block()->BeginMarker(); x = x->Prev()) {
      if (x == def) return false;
      if (x->IsPhi() || (inEntry && x->IsDeclarationLike())) return true;
    }
    return true;
  }

  static bool StrictlyDominates(const SCBlock* dominator, const SCBlock* block) {
    return dominator != block && BlockDominates(dominator, block);
  }

  SCInst* inst_;
  SCShaderUnit& unit_;
  SCArenaVector<SCInst*> coMoved_;
  SCArenaVector<SCBlock*> defBlocks_;
  SCBlock* candidate_ = nullptr;
  bool oneCandidate_ = true;
};

}  // namespace

void HoistToEarliestPoint(SCInst* inst, SCShaderUnit& unit) { Hoister(inst, unit).Run(); }

void MergeSameComputation(SCInst* kept, SCInst* other, SCShaderUnit& unit) {
  if (!ComputesSame(kept, other)) return;
  // The readers of `other` must find `kept` above them.
  if (!kept->Dominates(other)) HoistToEarliestPoint(kept, unit);
  if (!kept->Dominates(other)) return;
  SCArenaVector<SCInst*> phis(unit.Compiler().PassArena());
  RedirectReaders(other, kept, phis);
  if (other->Has(InstFlag::Needed)) kept->Set(InstFlag::Needed);
  RemoveReleasingSrcs(other);
  BypassMergedPhis(phis);
  HoistToEarliestPoint(kept, unit);
}

void MergeDuplicatePairs(SCInst* inst, SCShaderUnit& unit) {
  if (!inst->Is(IrOp::FAdd, IrOp::FMulLegacy)) return;
  SCInst* const a = inst->GetSrcDef(1);
  SCInst* const b = inst->GetSrcDef(2);
  if (!IsShared(a) || !IsShared(b)) return;
  SCArenaVector<SCInst*> equal(unit.Compiler().PassArena());
  for (SCInst* const user : a->users) {
    if (user != inst && user->Is(inst->Opcode()) && ReadsPair(user, a, b) &&
        std::find(equal.begin(), equal.end(), user) == equal.end()) {
      equal.push_back(user);
    }
  }
  for (SCInst* const other : equal) {
    if (other->IsLive()) MergeSameComputation(inst, other, unit);
  }
}

bool InstPrecedes(const SCInst* a, const SCInst* b, SCShaderUnit& unit) {
  unit.GetDfsOrder();
  if (a->Block() != b->Block()) {
    if (b->Block()->IsEntry()) return false;
    for (const SCBlock* block = b->Block()->idom; block; block = block->idom) {
      if (block == a->Block()) return true;
      if (block->IsEntry()) return false;
    }
    return false;
  }
  for (const SCInst* x = b->Prev(); x && x != b->Block()->BeginMarker(); x = x->Prev()) {
    if (x == a) return true;
  }
  return false;
}

}  // namespace qor::sc
