// What becomes of the subroutines that the reader has kept.
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/cfg/symbol_builder.h"

namespace qor::sc {
namespace {

constexpr i32 kMaxCallDepth = 32;
constexpr u32 kMaxShortInsts = 8;  // With the markers.

BlockRange BodyOf(const SCSubrEntryBlock* entry) { return {entry->Next(), entry->exit->Prev()}; }

bool IsShortSubroutine(const SCSubrEntryBlock* entry) {
  const auto [first, last] = BodyOf(entry);
  const auto insts = first->Insts();
  return first == last && !first->IsCallBlock() && first->CountInsts() <= kMaxShortInsts &&
         std::none_of(insts.begin(), insts.end(), [](const SCInst* inst) { return inst->Is(IrOp::LoopIndexedRead); });
}

class Inliner {
 public:
  explicit Inliner(SCShaderUnit& unit)
      : unit_(unit), compiler_(unit.Compiler()), records_(compiler_.PassArena()), order_(compiler_.PassArena()) {}

  void Run() {
    for (SCSubrEntryBlock* const entry : unit_.subroutines) entry->preds.front()->RemoveEdge(entry);
    OrderByCallGraph();
    for (SCSubrEntryBlock* const entry : order_) {
      if (!records_[entry].IsReached()) {
        EraseBlocks(entry, entry->exit, ErasedInsts::AllButDeclarations);
      } else if (ShouldInline(entry)) {
        Inline(entry);
      }
    }
    ChainRemaining();
    // Only a body spliced or copied into its callers leaves blocks to merge and nesting to tell again.
    if (unit_.flags.Has(UnitFlag::SubroutinesInlined)) FinishBlockEditing(unit_);
  }

 private:
  struct Record {
    bool IsReached() const { return minDepth != INT32_MAX; }

    u32 unseenCalls = 0;
    i32 minDepth = INT32_MAX;
    i32 maxDepth = 0;
  };

  // A subroutine's turn comes when all its calls have been seen, so that of a recursive one never does.
  void OrderByCallGraph() {
    for (SCSubrEntryBlock* const entry : unit_.subroutines) {
      records_[entry].unseenCalls = entry->callers.size();
      if (entry->callers.empty()) order_.push_back(entry);
    }
    VisitCalls(unit_.Entry(), unit_.Exit(), {.minDepth = 0});
    for (u32 i = 0; i < order_.size(); ++i) VisitCalls(order_[i], order_[i]->exit, records_[order_[i]]);
  }

  void VisitCalls(SCBlock* entry, const SCBlock* exit, Record caller) {
    for (SCBlock* block = entry; block != exit;) {
      auto* const call = std::exchange(block, block->Next())->As<SCCallBlock>();
      if (!call) continue;
      Record& callee = records_[call->callee];
      if (--callee.unseenCalls == 0) order_.push_back(call->callee);
      if (!caller.IsReached()) continue;
      // Past the deepest call that the hardware returns from, control runs straight on.
      if (caller.minDepth + 1 > kMaxCallDepth) {
        BypassBlocks(call, call);
        continue;
      }
      callee.minDepth = std::min(callee.minDepth, caller.minDepth + 1);
      callee.maxDepth = std::max(callee.maxDepth, caller.maxDepth + 1);
    }
  }

  // The earlier back end inlines whatever it may: only the scalar/vector one lets a client keep calls.
  bool ShouldInline(SCSubrEntryBlock* entry) {
    const bool keepsCalls = compiler_.UsesScalarVectorBackend();
    if (keepsCalls && !compiler_.IsOptionEnabled(Option::InlineCalls)) return false;
    const i32 depth = records_[entry].maxDepth;
    if (entry->callers.size() == 1 && depth <= kMaxCallDepth) return true;
    if (keepsCalls && compiler_.IsOptionEnabled(Option::SelectiveInline)) return false;
    return depth <= compiler_.limits.inlineDepth || (IsShortSubroutine(entry) && depth <= kMaxCallDepth);
  }

  void Inline(SCSubrEntryBlock* entry) {
    const bool mergesIntoItsCall = entry->callers.size() == 1;
    for (SCCallBlock* const call : entry->callers) {
      const BlockRange copy = InsertCloneAfter(BodyOf(entry), call);
      if (mergesIntoItsCall) RaiseCallLevels(copy, call->callLevel);
      call->callee = nullptr;
      BypassBlocks(call, call);
    }
    Erase(entry);
    unit_.flags.Set(UnitFlag::SubroutinesInlined);
  }

  static void RaiseCallLevels(BlockRange range, u32 level) {
    for (SCBlock* block = range.first;; block = block->Next()) {
      if (auto* const call = block->As<SCCallBlock>()) call->callLevel += level;
      if (block == range.last) break;
    }
  }

  static void Erase(SCSubrEntryBlock* entry) { EraseBlocks(entry, entry->exit); }

  // Each hangs on the exit block of the function before it. Those on a call cycle follow the others in the order of
  // their bodies.
  void ChainRemaining() {
    for (SCBlock* const block : unit_.Blocks()) {
      auto* const entry = block->As<SCSubrEntryBlock>();
      if (entry && records_[entry].unseenCalls != 0) order_.push_back(entry);
    }
    order_.RemoveIf([](const SCBlock* entry) { return entry->IsRemoved(); });
    unit_.subroutines = order_;

    SCBlock* tail = unit_.Exit();
    for (SCSubrEntryBlock* const entry : order_) {
      tail->AddEdge(entry);
      for (SCBlock* block = entry; tail != entry->exit;) {
        SCBlock* const moved = std::exchange(block, block->Next());
        unit_.InsertBlockAfter(std::exchange(tail, moved), moved);
      }
    }
  }

  SCShaderUnit& unit_;
  SCCompiler& compiler_;
  SCHashMap<SCSubrEntryBlock*, Record> records_;
  SCArenaVector<SCSubrEntryBlock*> order_;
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
