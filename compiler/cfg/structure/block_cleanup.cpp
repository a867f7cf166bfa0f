// Keeps the block list in its canonical shape, and free of blocks that cannot run.
#include "compiler/cfg/structure/block_cleanup.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// These flags tell what the instructions of a block do, so they move along with the instructions
// when two blocks merge. Others, such as AlwaysExecuted, belong to the block and stay behind.
constexpr Flags<BlockFlag> kContentFlags = {BlockFlag::HasMemAccess, BlockFlag::WritesGlobal, BlockFlag::HasKill,
                                            BlockFlag::WritesTxk,    BlockFlag::UsesLds,      BlockFlag::Needed};

void DeleteInsts(SCBlock* block) {
  for (SCInst* const inst : block->Insts()) {
    block->Unit().EraseInstFromSet(inst);
    inst->Remove();
  }
}

// `k` is an operand index, not a predecessor index: operand 0 is the phi's result, so predecessor
// 0 supplies operand 1.
void RemovePhiSrcs(SCBlock* block, u32 k) {
  for (SCInst* const phi : block->Insts()) {
    if (!phi->IsPhi()) continue;
    phi->ResetOperand(k);
    phi->RemoveOperand(k);
  }
}

void RemoveSuccEdges(SCBlock* block) {
  while (!block->succs.empty()) {
    SCBlock* const succ = block->succs.back();
    // The phi source has to go while the edge still stands, because its index comes from the
    // predecessor list: predecessor 2 means operand 3. The phis of a subroutine's entry are
    // ordered by callers instead, and DetachCall looks after them.
    if (!succ->IsSubrEntry()) RemovePhiSrcs(succ, u32(succ->FindPredIndex(block)) + 1);
    block->RemoveEdge(succ);
  }
}

SCBlock* NewSimpleBlockLike(const SCBlock* model) {
  SCBlock* const block = model->Unit().NewBlock();
  block->nestingLevel = model->nestingLevel;
  block->functionEntry = model->functionEntry;
  block->inCountedLoop = model->inCountedLoop;
  block->reachable = model->reachable;
  // Only AlwaysExecuted is inherited. The model's content flags would be wrong for a block that
  // starts out empty.
  block->flags = model->flags & BlockFlag::AlwaysExecuted;
  return block;
}

void ReplaceArmHead(SCBlock* pred, const SCBlock* old, SCBlock* replacement) {
  SCIfHeaderBlock* const header = pred->As<SCIfHeaderBlock>();
  // Whatever is not the then-arm counts as the else-arm, so `old` must be one of the two.
  if (header) (header->thenBlock == old ? header->thenBlock : header->elseBlock) = replacement;
}

// The new block runs exactly when `model`, one of the two ends, does.
SCBlock* SplitEdge(SCBlock* from, SCBlock* to, const SCBlock* model) {
  SCBlock* const middle = NewSimpleBlockLike(model);
  from->SplitEdge(to, middle);
  ReplaceArmHead(from, to, middle);
  middle->idom = from;
  // `to` gets a new dominator only if `from` was its dominator. A join that is dominated from
  // further up stays as it is.
  if (to->idom == from) to->idom = middle;
  return middle;
}

// The padding block goes on the first edge only, out of a construct's end or into its start. It is
// modelled on the construct's block, since it runs exactly when that does.
void PadConstruct(SCShaderUnit& unit, SCBlock* block) {
  const bool isEnd = block->IsIfFooter() || block->IsPostLoopFooter();
  if (isEnd && !block->succs.empty() && !block->FindSimpleOrExitSucc()) {
    unit.InsertBlockAfter(block, SplitEdge(block, block->succs[0], block));
  }
  const bool isStart = block->IsIfHeader() || block->IsLoopHeader();
  if (isStart && !block->preds.empty() && !block->FindSimpleOrEntryPred()) {
    unit.InsertBlockBefore(block, SplitEdge(block->preds[0], block, block));
  }
}

// A footer stays as long as its header does, to mark where the construct ends.
bool ClosesStandingConstruct(const SCBlock* block) {
  const SCBlock* header = nullptr;
  if (block->IsIfFooter()) header = block->As<SCIfFooterBlock>()->header;
  if (block->IsLoopFooter()) header = block->As<SCLoopFooterBlock>()->header;
  return header && !header->IsRemoved();
}

// The condition goes first, so that it is not among the instructions that move into the simple
// block. The header is still read for its footer after it has been unlinked.
void DissolveIf(SCIfHeaderBlock* header) {
  header->Unit().EraseInstFromSet(header->condition);
  header->condition->Remove();
  DemoteToSimpleBlock(header);
  if (header->footer->reachable) {
    DemoteToSimpleBlock(header->footer);
  } else {
    // RemoveDeadBlock has already cut the edges of this footer and emptied it, but kept it because
    // its header stood. Now that the header is gone, it can go too.
    DeleteBlock(header->footer);
  }
}

// The subroutines hang on the exit block like a chain, which is closed behind the one that goes.
void DetachSubroutine(SCSubrEntryBlock* entry) {
  if (SCBlock* const next = entry->exit->GetSucc(0)) next->MovePredEdge(entry->exit, entry->preds.front());
  // The blocks are only marked here; RemoveUnreachableBlocks deletes them afterwards. The mark
  // also makes the calls inside them dead, which may cost another subroutine its last caller.
  for (SCBlock* block = entry; block != entry->exit->Next(); block = block->Next()) block->reachable = false;
  entry->Unit().subroutines.Remove(entry);
}

// True if that was the last call of the subroutine.
bool DetachCall(SCCallBlock* call) {
  // Clearing `callee` keeps the next round from detaching the same call twice.
  SCSubrEntryBlock* const callee = std::exchange(call->callee, nullptr);
  // The phi sources go before the caller does, since the caller list supplies their index.
  RemovePhiSrcs(callee, u32(callee->FindCallerIndex(call)) + 1);
  callee->callers.Remove(call);
  if (!callee->callers.empty() || !callee->reachable) return false;
  DetachSubroutine(callee);
  return true;
}

void DetachDeadCalls(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    auto* const entry = block->As<SCSubrEntryBlock>();
    if (entry && entry->reachable && entry->callers.empty()) DetachSubroutine(entry);
  }
  // Rounds go on until one detaches no subroutine. If a dead call was the last one of A, and A
  // holds the only call of B, then B goes once the call inside A has been marked.
  for (bool lostSubroutine = true; std::exchange(lostSubroutine, false);) {
    for (SCBlock* const block : unit.Blocks()) {
      auto* const call = block->As<SCCallBlock>();
      if (call && call->callee && !call->reachable) lostSubroutine |= DetachCall(call);
    }
  }
}

}  // namespace

void RemoveDeadBlock(SCBlock* block) {
  while (!block->preds.empty()) block->preds.back()->RemoveEdge(block);
  // Only the successors need their phi sources dropped. The block's own phis are deleted with its
  // instructions.
  RemoveSuccEdges(block);
  if (ClosesStandingConstruct(block)) {
    DeleteInsts(block);
  } else {
    DeleteBlock(block);
    ++block->Unit().removedBlocks;
  }
}

// What is left of a header or footer that no longer belongs to an if.
void DemoteToSimpleBlock(SCBlock* block) {
  SCBlock* const simple = NewSimpleBlockLike(block);
  block->Unit().InsertBlockBefore(block, simple);
  for (SCInst* const inst : block->InstsEarly()) simple->AppendInst(inst);
  // The edge lists are swapped whole and not rebuilt, so each predecessor keeps its index and the
  // phis moved above still match their operands.
  simple->preds.swap(block->preds);
  simple->succs.swap(block->succs);
  for (SCBlock* const succ : simple->succs) succ->ReplacePred(block, simple);
  for (SCBlock* const pred : simple->preds) {
    pred->ReplaceSucc(block, simple);
    ReplaceArmHead(pred, block, simple);
  }
  block->Unlink();
}

void RecountBreaks(SCLoopHeaderBlock* loop) {
  const auto& exits = loop->postLoopFooter->preds;
  const i32 count = i32(std::count_if(exits.begin(), exits.end(), [](const SCBlock* exit) { return exit->IsBreak(); }));
  // A loop without breaks is marked by -1, not by 0.
  loop->breakCount = count == 0 ? -1 : count;
}

void DeleteBlock(SCBlock* block) {
  DeleteInsts(block);
  block->Unlink();
}

bool MergeSimpleBlocks(SCBlock* first, SCBlock* second) {
  if (!first->IsSimple() || !second->IsSimple()) return false;
  // With a second way out of `first` or into `second`, the moved instructions would run on the
  // wrong paths. `second` also needs a successor, whose edge `first` takes over.
  if (first->succs.size() != 1 || second->preds.size() != 1 || second->succs.empty()) return false;

  for (SCInst* const inst : second->InstsEarly()) first->AppendInst(inst);
  first->flags |= second->flags & kContentFlags;
  SCBlock* const succ = second->succs[0];
  if (succ->idom == second) succ->idom = first;
  second->RetargetEdge(first, succ);
  second->Unlink();
  return true;
}

void CleanupBlocks(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    // In SSA form a missing dominator means that the entry does not reach the block.
    if (unit.IsSsaForm() && !block->idom && !block->IsEntry()) {
      RemoveDeadBlock(block);
      continue;
    }
    PadConstruct(unit, block);
    // One block may swallow a whole chain: of A, B and C in a row, A first takes in B and then C.
    while (!block->succs.empty() && MergeSimpleBlocks(block, block->succs[0])) {
    }
  }
  unit.InvalidateAnalyses();
}

// The footer of an if or a loop stays whole while its header does, though no edge may reach it: what follows the
// construct is still laid out behind it. Once the header has gone, so does the footer.
void RemoveOrphanBlocks(SCShaderUnit& unit) {
  for (bool orphaned = true; std::exchange(orphaned, false);) {
    for (SCBlock* const block : unit.Blocks()) {
      if (block->IsEntry() || block->IsSubrEntry() || block->IsExit() || block->IsSubrExit()) continue;
      if ((block->IsIfFooter() || block->IsLoopFooter()) && ClosesStandingConstruct(block)) continue;
      const auto* const loop = block->As<SCLoopHeaderBlock>();
      // A loop that only its own footer leads to is never entered, so its back edge does not keep
      // it.
      const bool hasOnlyBackEdge = loop && block->preds.size() == 1 && block->preds[0] == loop->footer;
      if (!block->preds.empty() && !hasOnlyBackEdge) continue;
      // This is asked before the edges are cut: a successor with one predecessor is about to lose
      // it. It may stand earlier in the list, so another round is needed.
      for (const SCBlock* const succ : block->succs) orphaned |= succ->preds.size() == 1 && succ != block;
      RemoveDeadBlock(block);
    }
  }
  unit.InvalidateAnalyses();
}

bool RemoveUnreachableBlocks(SCShaderUnit& unit) {
  // This comes first because it marks further blocks as unreachable, which the loop below then
  // removes.
  DetachDeadCalls(unit);
  bool found = false;
  for (SCBlock* const block : unit.Blocks()) {
    if (block->reachable) continue;
    RemoveDeadBlock(block);
    found = true;
  }
  for (SCBlock* const block : unit.Blocks()) {
    if (auto* const loop = block->As<SCLoopHeaderBlock>()) RecountBreaks(loop);
    // With the dead blocks gone, a header with a single successor left has a known outcome.
    if (block->IsIfHeader() && block->succs.size() == 1) DissolveIf(block->As<SCIfHeaderBlock>());
  }
  unit.InvalidateAnalyses();
  return found;
}

}  // namespace qor::sc
