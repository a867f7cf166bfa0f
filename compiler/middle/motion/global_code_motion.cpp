#include "compiler/middle/motion/global_code_motion.h"

#include "common/one_of.h"
#include "compiler/core/hash.h"
#include "compiler/core/sort.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/loops/loop_induction.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Nothing moves across it within a block.
bool IsBoundary(const SCInst* inst) { return inst->Info().layout.Has(OpLayout::Held); }

// A literal, other than one standing for a constant buffer.
bool IsConstantDecl(const SCInst* inst) { return inst->Is(Literal) && inst->DstType() != RegType::ConstBuffer; }

bool IsConstantLike(const SCInst* inst) {
  return IsConstantDecl(inst) || inst->DstType() == RegType::IndexedConstBuffer;
}

// The write of a constant register that a loop or an index chooses.
bool WritesIndexedConstant(const SCInst* inst) {
  return inst->Is(SecondaryResult) && IsOneOf(inst->DstType(), RegType::KcAl, RegType::Ck);
}

// Compares, masks and the rest that the code generators want next to their users; the kills, exports, interpolations,
// fences, ring and share accesses, writes of the local share and every access of the global share, whose effects or
// inputs depend on where they run.
bool HasFixedPlace(const SCInst* inst) {
  if (inst->IsPhi() || inst->Is(FSelectEq, FSelectGe, FSelectGt, Select, ISelectGt, ISelectGe)) return true;
  if (inst->Is(FSetEq, FSetGt, FSetGe, FSetNe, FEq, FGt, FGe, FNe, And, Or, Not, IEq, IGt, IGe, UGt, UGe, INe)) {
    return true;
  }
  if (inst->Is(UavCompareExchange, UavFCompareExchange, Uav388, InterpXY, InterpZW, InterpConstant, ScopeCopy,
               SymbolDef, Emit, Cut)) {
    return true;
  }
  if (inst->Is(RingWrite, ShareRead, ShareWrite, Op389, SystemInput, PixelInput, RegisterInput)) return true;
  using enum OpTrait;
  for (const OpTrait trait : {Export, UnaryKill, CompareKill, FenceOrTimer, LdsWrite, Gds}) {
    if (inst->Has(trait)) return true;
  }
  return false;
}

// A store merges with an equal one: it stays in the root set and writes its view, but may still move.
bool IsMergeableStore(const SCInst* inst) { return inst->Is(UavStore); }

// A load or store of a view reads the view's state, which no temporary holds.
bool ReadsViewState(const SCInst* inst) { return inst->Is(UavLoad, UavStore); }

}  // namespace

bool IsOpaque(const SCInst* inst) {
  const Flags<OpLayout> layout = inst->Info().layout;
  return layout.Has(OpLayout::Held) || layout.Has(OpLayout::Decl);
}

bool IsOrdinaryTempDef(const SCInst* inst) { return inst->IsFlaggedTypeDst() && !inst->Has(InstFlag::TargetDstReg); }

SCGlobalCodeMotion::SCGlobalCodeMotion(SCShaderUnit& unit)
    : SCBlockWorklistPass(unit),
      unit_(unit),
      arena_(unit.Compiler().PassArena()),
      users_(arena_),
      early_(arena_),
      sharedPlacement_(arena_),
      sequence_(arena_),
      representative_(arena_),
      usedInOwnBlock_(arena_),
      listPosition_(arena_) {}

void SCGlobalCodeMotion::BuildDomQuery(bool rebuild) {
  domQuery_ = arena_.New<SCBlockDomTreeBuilder>(unit_, arena_);
  if (rebuild) domQuery_->Build();
  domQuery_->NumberTree();
  domQuery_->BuildLcaTable();
}

bool SCGlobalCodeMotion::IsPinned(const SCInst* inst) const {
  const Flags<InstFlag> kept =
      IsMergeableStore(inst) ? InstFlag::Held | InstFlag::Needed : InstFlag::Held | InstFlag::Needed | InstFlag::Root;
  if (inst->flags.HasAny(kept) || Lookup(usedInOwnBlock_, inst)) return true;
  if (!IsOrdinaryTempDef(inst) && !IsMemoryStateType(inst->DstType()) && !IsMergeableStore(inst)) return true;
  if (!ReadsViewState(inst)) {
    for (const u32 k : inst->Srcs()) {
      const SCInst* const def = inst->GetSrcDef(k);
      if (def && !IsOrdinaryTempDef(def) && !IsConstantLike(def)) return true;
    }
  }
  const SCBlock* const block = inst->Block();
  if (block->IsBarrier() || block->IsAny() || block->IsEntry()) return true;
  if (HasFixedPlace(inst)) return true;
  // A move of a constant is where the constant is wanted.
  if (inst->Has(OpTrait::MoveLike) && inst->GetSrcDef(1) && IsConstantDecl(inst->GetSrcDef(1))) return true;
  if (WritesIndexedConstant(inst)) return true;
  for (const u32 k : inst->Srcs()) {
    if (inst->GetSrcDef(k) && WritesIndexedConstant(inst->GetSrcDef(k))) return true;
  }
  if (inst->Has(OpTrait::MemoryLoad) && inst->GetSrcType(1) == RegType::Shared) return true;
  if (inst->Is(StoreArray) && inst->DstType() == RegType::Shared) return true;
  return inst->DstType() == RegType::ExportAddress;
}

bool SCGlobalCodeMotion::IsStructured(const SCBlock* block) {
  return block->IsIfHeader() || block->IsIfFooter() || block->IsLoopHeader() || block->IsLoopFooter() ||
         block->IsPostLoopFooter() || block->IsBreakOrContinue() || block->IsAny() || block->IsBarrier() ||
         block->IsInlineFuncEnd() || block->IsJumpTable() || block->IsJumpTableFooter();
}

// ---- The search, over the control flow

void SCGlobalCodeMotion::Init() {
  number.assign(unit_.NumBlockIds(), 0);
  listPosition_.assign(unit_.NumBlockIds(), 0);
  u32 position = 0;
  for (const SCBlock* const block : unit_.Blocks()) listPosition_.At(block->Id()) = position++;
  componentCounter = 1 + position;
}

void SCGlobalCodeMotion::VisitAll() {
  for (SCBlock* const block : unit_.Blocks()) {
    if (NumberOf(block) == 0) Visit(block);
  }
}

// ---- Earliest and latest blocks

void SCGlobalCodeMotion::ComputeEarly(SCInst* inst) {
  SCBlock* best = unit_.Entry();
  for (const u32 k : inst->Srcs()) {
    const SCInst* const def = inst->GetSrcDef(k);
    if (!def) continue;
    SCBlock* const block = Early(def) ? Early(def) : def->Block();
    if (block->domDepth > best->domDepth && domQuery_->Dominates(block, inst->Block())) best = block;
  }
  if (const SCLoopHeaderBlock* const header = best->As<SCLoopHeaderBlock>()) {
    const bool afterLoop = header->postLoopFooter && domQuery_->Dominates(header->postLoopFooter, inst->Block());
    best = afterLoop ? nullptr : best->FindSimpleOrExitSucc();
  }
  if (best && IsStructured(best)) best = nullptr;
  early_.At(inst->Id()) = best;
}

void SCGlobalCodeMotion::RecordUses(SCInst* inst) {
  for (const u32 k : inst->Srcs()) {
    SCInst* const def = inst->GetSrcDef(k);
    if (!def) continue;
    SCArenaVector<SCInst*>*& users = users_.At(def->Id());
    if (!users) users = arena_.New<SCArenaVector<SCInst*>>(arena_);
    users->push_back(inst);
  }
}

// A phi uses its operand at the end of the predecessor that the operand comes from. A phi that reads the value in
// several operands is recorded once for each, in operand order.
SCBlock* SCGlobalCodeMotion::ComputeLate(const SCInst* inst) const {
  SCBlock* late = SharedPlacement(inst);
  const SCArenaVector<SCInst*>* const users = Lookup(users_, inst);
  if (!users) return late;
  const SCInst* previousPhi = nullptr;
  u32 operand = 0;
  for (const SCInst* const user : *users) {
    SCBlock* use = user->Block();
    if (user->IsPhi()) {
      if (user != previousPhi) operand = 0;
      previousPhi = user;
      do {
        ++operand;
      } while (operand <= user->numSrcs && user->GetSrcDef(operand) != inst);
      use = user->Block()->GetPred(operand - 1);
    } else {
      previousPhi = nullptr;
    }
    if (!use) continue;
    late = late ? domQuery_->NearestCommonDominator(late, use) : use;
  }
  return late;
}

// ---- Motion

void SCGlobalCodeMotion::OnComponent() {
  // Later blocks first, so that uses are placed before their values.
  SCSortPointers(std::span(component), [&](const SCBlock* a, const SCBlock* b) {
    return CompareKeys64(listPosition_[b->Id()], listPosition_[a->Id()]);
  });
  for (SCBlock* const block : component) {
    for (SCInst* const inst : block->InstsReversed()) {
      if (inst->IsLive() && !IsOpaque(inst)) RecordUses(inst);
    }
  }
  for (SCBlock* const block : component) {
    for (SCInst* inst = block->EndMarker()->Prev(); inst != block->BeginMarker();) {
      SCInst* const previous = inst->Prev();
      if (inst->IsLive() && !IsOpaque(inst) && !IsPinned(inst)) {
        if (SCBlock* const late = ComputeLate(inst); late && !domQuery_->Dominates(inst->Block(), late)) {
          if (SCBlock* const target = ChooseTarget(inst, late); target && target != inst->Block()) Move(inst, target);
        }
      }
      inst = previous;
    }
  }
}

// The block of least loop nesting from the latest block up to the earliest, moved off the blocks that mark the
// structure. The result must still see the sources and serve every use.
SCBlock* SCGlobalCodeMotion::ChooseTarget(SCInst* inst, SCBlock* late) const {
  SCBlock* const early = Early(inst) ? Early(inst) : inst->Block();
  const auto level = [](const SCBlock* block) {
    return block->IsLoopHeader() && block->GetSucc(0) ? block->GetSucc(0)->nestingLevel : block->nestingLevel;
  };
  SCBlock* target = nullptr;
  bool reachedEarly = false;
  for (SCBlock* block = late; block; block = block->idom) {
    if (!target || level(block) < level(target)) target = block;
    if (block == early) {
      reachedEarly = true;
      break;
    }
  }
  if (!reachedEarly) return nullptr;
  if (IsStructured(target)) {
    const bool dominatesHere = domQuery_->Dominates(target, inst->Block());
    if (target->IsLoopHeader()) {
      target = dominatesHere ? target->FindSimpleOrExitSucc() : nullptr;
    } else if (target->IsBarrier() && dominatesHere) {
      target = target->FindSimpleOrExitSucc();
    } else {
      target = target->FindSimpleOrEntryPred();
    }
  }
  // A predecessor or successor that stands in for a structure block need not lie between the two.
  if (target && (!domQuery_->Dominates(early, target) || !domQuery_->Dominates(target, late))) target = nullptr;
  // What equal instructions were merged into must serve them all, and its earliest block does.
  if (!target && inst->Id() < representative_.size() && representative_[inst->Id()]) target = Early(inst);
  return target;
}

// Upwards, after the last instruction that the numbering reached before this one; downwards, at the head.
void SCGlobalCodeMotion::Move(SCInst* inst, SCBlock* target) {
  if (domQuery_->Dominates(inst->Block(), target)) {
    target->InsertAfterPhis(inst);
    return;
  }
  const u32 sequence = Lookup(sequence_, inst);
  SCInst* where = target->EndMarker()->Prev();
  while (where != target->BeginMarker() && !IsBoundary(where) && Lookup(sequence_, where) > sequence) {
    where = where->Prev();
  }
  target->InsertAfter(where, inst);
}

}  // namespace qor::sc
