// Replaces jumps by flags. The jump sets its destination's flag and runs on; all code from there to the destination is
// put into ifs that test the flag, and each loop on the way tests it at the head of its next round.
#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/cfg/symbol_builder.h"

namespace qor::sc {
namespace {

constexpr i32 kMaxKeptBreaks = 3;

SCBlock* HeaderOf(const SCBlock* footer) {
  if (footer->IsIfFooter()) return footer->As<SCIfFooterBlock>()->header;
  return footer->As<SCLoopFooterBlock>()->header;
}

// Jumps must be given from the last to the first. Then no guard holds a jump that is still to come, and each walk steps
// over what the earlier ones have seen at once.
class GuardBuilder {
 public:
  explicit GuardBuilder(SCShaderUnit& unit)
      : unit_(unit), flags_(unit.Compiler().PassArena()), guarded_(flags_.Arena()) {}

  // The jump stood at the end of `from`. Its destination is a footer or an InlineFuncEnd.
  void ReplaceJump(SCBlock* from, SCBlock* destination) {
    SCIlSymbol*& flag = flags_[destination];
    if (!flag) flag = unit_.NewTempSymbol();
    flag_ = flag;
    destination_ = destination;
    SCSymbolBuilder::AtEnd(from).Emit(IrOp::Mov, {flag_, kChannelsX}, {FloatLiteral(1.0f)});

    SCBlock* place = from;
    while (SCBlock* const footer = GuardRestOfSequence(place)) {
      if (!IsFirstVisit(footer)) return;
      place = footer;
      if (place == destination_) break;
    }
    if (place == from) return;
    SCSymbolBuilder::AtEnd(HeaderOf(place)->Prev()).Emit(IrOp::Mov, {flag_, kChannelsX}, {FloatLiteral(0.0f)});
  }

 private:
  bool IsFirstVisit(SCBlock* block) { return guarded_.Insert({block, destination_}); }

  // Whether control may take this jump with the flag set: it skips nothing that has to run.
  bool LeadsTowardsDestination(const SCLoopJumpBlock* jump) const {
    if (destination_ == jump->header->footer) return jump->IsContinue();
    if (destination_ == jump->header->postLoopFooter) return true;
    return destination_->IsInlineFuncEnd() && jump->nestingLevel > destination_->nestingLevel;
  }

  // The footer behind which the walk goes on; null at the destination.
  SCBlock* GuardRestOfSequence(SCBlock* place) {
    SCBlock* last = place;
    while (last->Next() != destination_ && !FooterAfter(last)) last = SkipConstruct(last->Next());

    SCBlock* next = last->Next() == destination_ ? destination_ : FooterAfter(last);
    if (const auto* const jump = last->As<SCLoopJumpBlock>(); jump && LeadsTowardsDestination(jump)) {
      next = jump->succs.front();
      last = last->Prev();
    }
    SCBlock* const first = place->Next();
    if (last != place && (last != first || first->HasBodyInsts())) {
      WrapInIf(NewIfTest(unit_, Condition::Zero, flag_), first, last);
    }

    if (next == destination_ && !next->IsPostLoopFooter()) return nullptr;
    if (!next->IsLoopFooter()) return next;
    SCLoopHeaderBlock* const loop = next->As<SCLoopFooterBlock>()->header;
    if (IsFirstVisit(loop)) LeaveLoopOnFlag(loop);
    return loop->postLoopFooter;
  }

  // All flags of a loop share one break.
  void LeaveLoopOnFlag(SCLoopHeaderBlock* loop) {
    if (SCIfHeaderBlock* const guard = loop->exitGuard) {
      const SCSymbolBuilder builder = SCSymbolBuilder::AtEnd(guard->Prev());
      ReplaceSrc(guard->condition, 1, builder.ComputeScalar(IrOp::Or, {SourceOf(guard->condition, 1), flag_}));
      return;
    }
    SCBlock* const arm = InsertSimpleBefore(loop->Next());
    loop->exitGuard = WrapInIf(NewIfTest(unit_, Condition::NonZero, flag_), arm, arm);
    // The guard is the one if of the loop around its break, so that a copy of the loop lists the copy of the break.
    AppendBreak(arm, loop)->openIfCount = 1;
  }

  SCShaderUnit& unit_;
  SCHashMap<SCBlock*, SCIlSymbol*> flags_;            // By destination.
  SCHashSet<std::pair<SCBlock*, SCBlock*>> guarded_;  // What has been done for a destination, by block.
  SCBlock* destination_ = nullptr;
  SCIlSymbol* flag_ = nullptr;
};

struct PendingJump {
  SCInst* inst;
  SCBlock* destination;
};

// From the last to the first.
SCArenaVector<PendingJump> FindDestinations(SCShaderUnit& unit) {
  SCArenaVector<PendingJump> jumps(unit.Compiler().PassArena());
  SCArenaVector<SCBlock*> functionEnds(jumps.Arena()), caseFooters(jumps.Arena());
  for (SCBlock* const block : Reversed(unit.Blocks())) {
    // A function that is not inlined ends at the exit, or at its subroutine's, unless its end is marked.
    if (block == unit.Exit() || block->IsSubrExit()) functionEnds.At(0) = block;
    if (const auto* const end = block->As<SCInlineFuncEndBlock>()) functionEnds.At(end->functionId) = block;
    if (block->IsIfFooter() && block->As<SCIfFooterBlock>()->header->isCase) caseFooters.push_back(block);
    if (block->IsIfHeader() && block->As<SCIfHeaderBlock>()->isCase) caseFooters.pop_back();
    for (SCInst* const inst : block->InstsReversed()) {
      if (inst->Is(IrOp::SwitchBreak)) jumps.push_back({inst, caseFooters.back()});
      if (inst->Is(IrOp::Return)) jumps.push_back({inst, functionEnds[inst->Return().functionId]});
    }
  }
  return jumps;
}

template <typename Predicate>
void ReplaceLoopJumps(SCShaderUnit& unit, Predicate isReplaced, bool changed = false) {
  SCArenaVector<SCLoopJumpBlock*> jumps(unit.Compiler().PassArena());
  for (SCBlock* const block : Reversed(unit.Blocks())) {
    auto* const jump = block->As<SCLoopJumpBlock>();
    if (jump && !jump->Next()->IsLoopFooter() && isReplaced(jump)) jumps.push_back(jump);
  }
  if (jumps.empty() && !changed) return;

  GuardBuilder builder(unit);
  for (SCLoopJumpBlock* const jump : jumps) {
    SCBlock* const destination = jump->succs.front();
    builder.ReplaceJump(RemoveJump(jump), destination);
  }
  FinishBlockEditing(unit);
}

// Up to this many breaks in ifs stay as they are, unless a break outside every if ends the loop's first round.
bool ForcesFlags(const SCLoopHeaderBlock* loop) {
  const u32 listed = loop->pendingBreaks.size();
  return listed > u32(kMaxKeptBreaks) || (loop->hasDirectBreak && listed >= 1);
}

// The if whose arm the jump, still linked and reached, ends; null where it ends the loop's own body.
SCIfHeaderBlock* EnclosingIf(SCLoopJumpBlock* jump) {
  if (jump->IsRemoved() || jump->preds.empty()) return nullptr;
  SCBlock* const header = FindEnclosingHeader(jump);
  return header && header->IsIfHeader() ? header->As<SCIfHeaderBlock>() : nullptr;
}

// The footer of the if whose arm the jump ends, where nothing follows that footer; else null.
SCIfFooterBlock* DeadEndFooterOf(SCLoopJumpBlock* jump) {
  SCIfHeaderBlock* const header = EnclosingIf(jump);
  return header && header->footer->succs.empty() ? header->footer : nullptr;
}

// Nothing leaves a footer that has no successor, so the arm may run into it and the break stand behind it. The first
// arm to come joins the footer alone; the break of the next goes behind the footer for both.
void HoistBreakToIfFooter(SCShaderUnit& unit, SCLoopJumpBlock* jump, SCIfFooterBlock* footer) {
  SCBlock* const destination = jump->succs.front();
  SCBlock* const tail = jump->preds.front();
  SCLoopHeaderBlock* const loop = jump->header;
  tail->RemoveEdge(jump);
  jump->RemoveEdge(destination);
  if (footer->preds.empty()) {
    tail->AddEdge(footer);
  } else {
    SCBlock* const other = footer->preds.front();
    other->RemoveEdge(footer);
    tail->AddEdge(footer);
    other->AddEdge(footer);
    auto* const copy = jump->Clone()->As<SCLoopJumpBlock>();
    --copy->openIfCount;
    unit.InsertBlockAfter(footer, copy);
    --loop->breakCount;
    footer->AddEdge(copy);
    copy->AddEdge(destination);
  }
  jump->Unlink();
}

// Moves the listed breaks of the loop that end arms of dead-end ifs behind their footers, from the last listed to the
// first, and takes them off the list. True if it moved any.
bool HoistDeadEndBreaks(SCShaderUnit& unit, SCLoopHeaderBlock* loop) {
  bool hoisted = false;
  SCArenaVector<SCLoopJumpBlock*>& listed = loop->pendingBreaks;
  for (u32 k = listed.size(); k-- > 0;) {
    SCIfFooterBlock* const footer = DeadEndFooterOf(listed[k]);
    if (!footer) continue;
    HoistBreakToIfFooter(unit, listed[k], footer);
    listed.EraseAt(k);
    hoisted = true;
  }
  return hoisted;
}

// A continue that ends an arm of a dead-end if leaves it through the footer instead, with its edges in their places.
void HoistDeadEndContinues(SCShaderUnit& unit) {
  SCArenaVector<SCLoopJumpBlock*> continues(unit.Compiler().PassArena());
  for (SCBlock* const block : Reversed(unit.Blocks())) {
    if (block->IsContinue()) continues.push_back(block->As<SCLoopJumpBlock>());
  }
  for (SCLoopJumpBlock* const jump : continues) {
    SCIfFooterBlock* const footer = DeadEndFooterOf(jump);
    if (!footer) continue;
    jump->succs.front()->MovePredEdge(jump, footer);
    jump->preds.front()->MoveSuccEdge(jump, footer);
    jump->Unlink();
    --jump->header->continueCount;
  }
}

// A listed break of a loop that forces flags, where it still lies in an if.
bool IsForcedBreak(SCLoopJumpBlock* jump, std::span<SCLoopHeaderBlock* const> forcing) {
  SCLoopHeaderBlock* const loop = jump->header;
  if (!jump->IsBreak() || std::find(forcing.begin(), forcing.end(), loop) == forcing.end()) return false;
  return loop->pendingBreaks.IndexOf(jump) >= 0 && EnclosingIf(jump);
}

SCBlock* FunctionEnd(SCShaderUnit& unit, u32 functionId) {
  for (SCBlock* const block : unit.Blocks()) {
    if (const auto* const end = block->As<SCInlineFuncEndBlock>(); end && end->functionId == functionId) return block;
  }
  return unit.Exit();
}

// A return outside every if and loop ends its function there: the rest of its block goes, declarations aside, and the
// block leads straight to the function's end, past what can no longer run. True if the return was such a one.
bool CutOffAtTopLevelReturn(SCInst* ret) {
  SCBlock* const block = ret->Block();
  if (!ret->IsLive() || !ret->Is(IrOp::Return)) return false;
  const SCBlock* const header = FindEnclosingHeader(block);
  if (!header || !header->IsEntry()) return false;
  for (SCInst* next = ret->Next(); !next->IsMarker(); next = ret->Next()) {
    if (next->IsDeclarationLike()) {
      block->InsertBefore(ret, next);
    } else {
      block->EraseInst(next);
    }
  }
  SCShaderUnit& unit = block->Unit();
  SCBlock* const end = FunctionEnd(unit, ret->Return().functionId);
  block->EraseInst(ret);
  block->RemoveEdge(block->succs.front());
  block->AddEdge(end);
  return true;
}

}  // namespace

void StructureEarlyReturns(SCShaderUnit& unit) {
  if (unit.pendingReturns.empty()) return;
  bool cutOff = false;
  for (SCInst* const ret : unit.pendingReturns) cutOff |= CutOffAtTopLevelReturn(ret);
  unit.pendingReturns.clear();
  if (cutOff) RemoveOrphanBlocks(unit);

  GuardBuilder builder(unit);
  for (const auto [inst, destination] : FindDestinations(unit)) {
    inst->Block()->EraseInst(inst);
    builder.ReplaceJump(inst->Block(), destination);
  }
  for (SCBlock* const block : unit.Blocks()) {
    if (block->IsInlineFuncEnd()) BypassBlocks(block, block);
  }
  FinishBlockEditing(unit);
}

void StructureLoopContinues(SCShaderUnit& unit) {
  HoistDeadEndContinues(unit);
  ReplaceLoopJumps(unit, [](SCLoopJumpBlock* jump) { return jump->IsContinue() && EnclosingIf(jump); });
}

// The breaks that the translation listed, those in ifs of the loop's body, are replaced by flags when there are more
// than the hardware keeps well, or when a break outside every if makes the loop run once: having lost all others, it is
// removed next. A break whose if has a footer that nothing follows goes behind that footer instead. The lists are used
// up; unrolling lists the breaks of its copies afresh.
void StructureLoopBreaks(SCShaderUnit& unit) {
  SCArenaVector<SCLoopHeaderBlock*> loops(unit.Compiler().PassArena()), forcing(loops.Arena());
  for (SCBlock* const block : Reversed(unit.Blocks())) {
    auto* const loop = block->As<SCLoopHeaderBlock>();
    if (loop && loop->breakCount >= 1) loops.push_back(loop);
  }
  bool changed = false;
  for (SCLoopHeaderBlock* const loop : loops) {
    if (ForcesFlags(loop)) forcing.push_back(loop);
    changed |= HoistDeadEndBreaks(unit, loop);
  }
  const auto isForced = [&](SCLoopJumpBlock* jump) { return IsForcedBreak(jump, forcing); };
  ReplaceLoopJumps(unit, isForced, changed || !forcing.empty());
  for (SCLoopHeaderBlock* const loop : loops) loop->pendingBreaks.clear();
}

}  // namespace qor::sc
