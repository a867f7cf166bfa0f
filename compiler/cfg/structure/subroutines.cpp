// What becomes of the subroutines that the reader has kept.
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/cfg/symbol_builder.h"

namespace qor::sc {
namespace {

constexpr i32 kMaxCallDepth = 32;
constexpr u32 kMaxShortInsts = 8;  // With the markers.

// A body may be empty: the entry then runs straight into its exit.
bool HasEmptyBody(const SCSubrEntryBlock* entry) { return entry->Next() == entry->exit; }

BlockRange BodyOf(const SCSubrEntryBlock* entry) { return {entry->Next(), entry->exit->Prev()}; }

bool IsShortSubroutine(const SCSubrEntryBlock* entry) {
  if (entry->succs.size() != 1) return false;
  const SCBlock* const body = entry->succs.front();
  if (body->IsCallBlock() || body->succs.size() != 1 || !body->succs.front()->IsSubrExit()) return false;
  const auto insts = body->Insts();
  return body->CountInsts() <= kMaxShortInsts &&
         std::none_of(insts.begin(), insts.end(), [](const SCInst* inst) { return inst->Is(IrOp::LoopIndexedRead); });
}

// Puts `replacement` on the edge from `pred` to `old`, in its place among the successors of `pred`.
void TakeEdgeFrom(SCBlock* pred, SCBlock* old, SCBlock* replacement) {
  pred->ReplaceSucc(old, replacement);
  replacement->preds.push_back(pred);
  old->RemovePredAt(u32(old->FindPredIndex(pred)));
}

// Likewise for the edge from `old` to `succ`.
void TakeEdgeTo(SCBlock* old, SCBlock* succ, SCBlock* replacement) {
  succ->ReplacePred(old, replacement);
  replacement->succs.push_back(succ);
  old->RemoveSuccOnly(succ);
}

// Control passes straight through the call, which goes.
void BypassCall(SCCallBlock* call) {
  SCBlock* const pred = call->GetPred(0);
  SCBlock* const succ = call->GetSucc(0);
  pred->ReplaceSucc(call, succ);
  succ->ReplacePred(call, pred);
  call->preds.clear();
  call->succs.clear();
  EraseBlocks(call, call);
}

// The block before a subroutine leads to what its exit led to, so that the chain of subroutines behind the exit block
// holds without it.
void CloseChainAround(SCSubrEntryBlock* entry) {
  SCBlock* const before = entry->Prev();
  if (before->succs.Contains(entry)) before->RemoveEdge(entry);
  if (SCBlock* const after = entry->exit->GetSucc(0)) {
    entry->exit->RemoveEdge(after);
    if (!before->succs.Contains(after)) before->AddEdge(after);
  }
}

class Inliner {
 public:
  explicit Inliner(SCShaderUnit& unit)
      : unit_(unit), compiler_(unit.Compiler()), records_(compiler_.PassArena()), ready_(compiler_.PassArena()) {}

  void Run() {
    if (unit_.subroutines.empty()) return;
    OrderByCallGraph();
    const bool keepsCalls = compiler_.UsesScalarVectorBackend();
    if (!keepsCalls || compiler_.IsOptionEnabled(Option::InlineCalls)) {
      for (SCSubrEntryBlock* const entry : ready_) {
        if (!entry->IsRemoved()) InlineIfDue(entry, keepsCalls);
      }
    }
    ListRemaining();
    // Only a body spliced or copied into its callers leaves blocks to merge and nesting to tell again.
    if (unit_.flags.Has(UnitFlag::SubroutinesInlined)) FinishBlockEditing(unit_);
  }

 private:
  struct Record {
    bool reached = false;
    u32 unseenCalls = 0;
    i32 minDepth = kMaxCallDepth + 1;
    i32 maxDepth = 0;
  };

  // A subroutine's turn comes when all its calls have been seen, so that of one on a call cycle never does: it stays
  // where it is, untouched, behind those that are laid out.
  void OrderByCallGraph() {
    for (SCSubrEntryBlock* const entry : unit_.subroutines) {
      records_[entry].unseenCalls = entry->callers.size();
      if (entry->callers.empty()) ready_.push_back(entry);
    }
    VisitCalls(unit_.Entry(), unit_.Exit(), {.reached = true, .minDepth = 0});
    SCBlock* tail = unit_.Exit();
    for (u32 i = 0; i < ready_.size(); ++i) {
      SCSubrEntryBlock* const entry = ready_[i];
      const Record record = records_[entry];
      if (!record.reached) {
        Delete(entry);
        continue;
      }
      MoveBehind(tail, entry);
      VisitCalls(entry, entry->exit, record);
      tail = entry->exit;
    }
  }

  void SeeCall(const SCCallBlock* call) {
    if (--records_[call->callee].unseenCalls == 0) ready_.push_back(call->callee);
  }

  void VisitCalls(SCBlock* entry, const SCBlock* exit, const Record& caller) {
    for (SCBlock* block = entry; block != exit;) {
      auto* const call = std::exchange(block, block->Next())->As<SCCallBlock>();
      if (!call) continue;
      SeeCall(call);
      // Past the deepest call that the hardware returns from, control runs straight on.
      if (caller.minDepth + 1 > kMaxCallDepth) {
        BypassCall(call);
        continue;
      }
      Record& callee = records_[call->callee];
      callee.reached = true;
      callee.minDepth = std::min(callee.minDepth, caller.minDepth + 1);
      callee.maxDepth = std::max(callee.maxDepth, caller.maxDepth + 1);
    }
  }

  // Lays the subroutine out next in the chain behind the exit block.
  void MoveBehind(SCBlock* tail, SCSubrEntryBlock* entry) {
    if (tail->Next() == entry) {
      // The translation links the chain; a unit built otherwise may not have done so.
      if (!tail->succs.Contains(entry)) tail->AddEdge(entry);
      return;
    }
    SCSubrExitBlock* const exit = entry->exit;
    SCBlock* const next = tail->GetSucc(0);
    SCBlock* const before = entry->GetPred(0);
    if (before) before->RemoveEdge(entry);
    if (SCBlock* const after = exit->GetSucc(0)) {
      exit->RemoveEdge(after);
      if (before && !before->succs.Contains(after)) before->AddEdge(after);
    }
    if (next) {
      tail->ReplaceSucc(next, entry);
      entry->preds.push_back(tail);
      if (exit->succs.Contains(next)) {
        next->RemovePredAt(u32(next->FindPredIndex(tail)));
      } else {
        next->ReplacePred(tail, exit);
        exit->succs.push_back(next);
      }
    } else {
      tail->AddEdge(entry);
    }
    SCBlock* where = tail;
    for (SCBlock* block = entry; where != exit;) {
      SCBlock* const moved = std::exchange(block, block->Next());
      unit_.InsertBlockAfter(std::exchange(where, moved), moved);
    }
  }

  // Nothing that runs calls it: it goes, but for its declarations, and its calls no longer count.
  void Delete(SCSubrEntryBlock* entry) {
    for (SCBlock* block = entry; block != entry->exit; block = block->Next()) {
      if (auto* const call = block->As<SCCallBlock>()) SeeCall(call);
    }
    CloseChainAround(entry);
    EraseBlocks(entry, entry->exit, ErasedInsts::AllButDeclarations);
  }

  void InlineIfDue(SCSubrEntryBlock* entry, bool keepsCalls) {
    const i32 depth = records_[entry].maxDepth;
    if (entry->callers.size() == 1 && depth <= kMaxCallDepth) {
      Splice(entry);
    } else if (keepsCalls && compiler_.IsOptionEnabled(Option::SelectiveInline)) {
      return;
    } else if ((!IsShortSubroutine(entry) || depth > kMaxCallDepth) && depth > compiler_.limits.inlineDepth) {
      return;
    } else {
      CopyIntoEachCall(entry);
    }
    unit_.flags.Set(UnitFlag::SubroutinesInlined);
  }

  // The body moves into its only call, whose level the calls of the body take on top of their own.
  void Splice(SCSubrEntryBlock* entry) {
    SCCallBlock* const call = entry->callers.front();
    SCSubrExitBlock* const exit = entry->exit;
    SCBlock* const pred = call->GetPred(0);
    SCBlock* const succ = call->GetSucc(0);
    if (HasEmptyBody(entry)) {
      BypassCall(call);
    } else {
      const auto [first, last] = BodyOf(entry);
      TakeEdgeFrom(pred, call, first);
      entry->RemoveEdge(first);
      TakeEdgeTo(call, succ, last);
      last->RemoveEdge(exit);
      SCBlock* const end = exit;
      for (SCBlock* block = first; block != end;) {
        SCBlock* const moved = std::exchange(block, block->Next());
        if (auto* const inner = moved->As<SCCallBlock>()) inner->callLevel += call->callLevel;
        unit_.InsertBlockBefore(succ, moved);
      }
      EraseBlocks(call, call);
    }
    CloseChainAround(entry);
    EraseBlocks(entry, exit);
  }

  void CopyIntoEachCall(SCSubrEntryBlock* entry) {
    while (!entry->callers.empty()) {
      SCCallBlock* const call = entry->callers.front();
      if (HasEmptyBody(entry)) {
        BypassCall(call);
        continue;
      }
      const BlockRange copy = CloneBlockRange(BodyOf(entry), call);
      TakeEdgeFrom(call->GetPred(0), call, copy.first);
      TakeEdgeTo(call, call->GetSucc(0), copy.last);
      EraseBlocks(call, call);
    }
    CloseChainAround(entry);
    EraseBlocks(entry, entry->exit);
  }

  // Those laid out, then those on a call cycle, in the order of the chain.
  void ListRemaining() {
    unit_.subroutines.clear();
    for (SCBlock* const block : unit_.Blocks()) {
      if (auto* const entry = block->As<SCSubrEntryBlock>()) unit_.subroutines.push_back(entry);
    }
  }

  SCShaderUnit& unit_;
  SCCompiler& compiler_;
  SCHashMap<SCSubrEntryBlock*, Record> records_;
  SCArenaVector<SCSubrEntryBlock*> ready_;
};

void GuardCall(SCBlock* call, SCIlSymbol* depth) {
  SCShaderUnit& unit = call->Unit();
  // The test has a block of its own on the call's path: the block listed before a call may lie on another arm.
  SCBlock* const test = InsertSimpleBefore(call);
  SCBlock* const before = InsertSimpleBefore(call);
  SCBlock* const after = InsertSimpleAfter(call);
  SCSymbolBuilder::AtEnd(before).Emit(IrOp::IAdd, {depth, kChannelsX}, {depth, IntLiteral(1)});
  SCSymbolBuilder::AtEnd(after).Emit(IrOp::IAdd, {depth, kChannelsX}, {depth, IntLiteral(-1u)});

  SCIlSymbol* const mayCall =
      SCSymbolBuilder::AtEnd(test).Compute(IrOp::IGt, kChannelsX, {IntLiteral(kMaxCallDepth), depth});
  WrapInIf(NewIfTest(unit, Condition::NonZero, mayCall), before, after);
}

}  // namespace

void InlineSubroutines(SCShaderUnit& unit) { Inliner(unit).Run(); }

void GuardCallBlocks(SCShaderUnit& unit) {
  SCIlSymbol* const depth = SCSymbolBuilder::AtEnd(unit.Entry()).Compute(IrOp::Mov, kChannelsX, {IntLiteral(0)});
  for (SCBlock* block = unit.Entry(); block != unit.Exit(); block = block->Next()) {
    if (block->IsCallBlock()) GuardCall(block, depth);
  }
  FinishBlockEditing(unit);
}

}  // namespace qor::sc
