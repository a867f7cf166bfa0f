// Removes control flow that does nothing.
#include "compiler/middle/blocks/simplify_cfg.h"

#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/ir/condition.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/dead_insts.h"

namespace qor::sc {
namespace {

// Operand k of a footer phi belongs to preds[k - 1], so both orders change together: a phi of (a,
// b) becomes (b, a), and each value stays with its edge.
void SwapPreds(SCBlock* footer) {
  if (footer->preds.size() != 2) return;
  std::swap(footer->preds[0], footer->preds[1]);
  for (SCInst* const inst : footer->Insts()) {
    if (inst->IsPhi()) inst->SwapOperands(1, 2);
  }
}

bool RemoveIfEmpty(SCBlock* header, SCBlock* end) {
  if (end->succs.empty() || !IsRegionEmpty(header, end)) return false;
  // Both neighbours are fetched first, since RemoveRegion deletes the header and the end that lead
  // to them.
  SCBlock* const before = header->preds[0];
  SCBlock* const after = end->succs[0];
  RemoveRegion(header, end);
  MergeSimpleBlocks(before, after);
  return true;
}

bool BypassEmptyBlock(SCBlock* block) {
  if (!block->IsSimple() || block->HasBodyInsts() || block->preds.size() != 1 || block->succs.size() != 1) return false;
  if (!block->FindSimpleOrEntryPred() || !block->FindSimpleOrExitSucc()) return false;
  SCBlock* const succ = block->succs[0];
  // An unlinked block can dominate nothing, so a successor that it dominated directly passes to
  // the block's own dominator.
  if (succ->idom == block) succ->idom = block->idom;
  block->RetargetEdge(block->preds[0], succ);
  block->Unlink();
  return true;
}

bool InvertIfWithEmptyThen(SCIfHeaderBlock* header) {
  if (!header->Unit().Compiler().IsOptionEnabled(Option::InvertEmptyIfs)) return false;
  const SCBlock* const then = header->thenBlock;
  // The then-side must be a single block that goes straight to the footer. SwapIfBranches stands
  // last because it changes the graph, and may do so only when the other tests hold.
  return then->GetSucc(0) == header->footer && !then->HasBodyInsts() && header->elseBlock->HasBodyInsts() &&
         SwapIfBranches(header);
}

bool SimplifyBlock(SCBlock* block) {
  if (auto* const header = block->As<SCIfHeaderBlock>()) {
    return RemoveIfEmpty(header, header->footer) || InvertIfWithEmptyThen(header);
  }
  // A compute shader's empty loop may be waiting for another thread.
  if (auto* const loop = block->As<SCLoopHeaderBlock>()) {
    return block->Unit().Stage() != SCStage::Compute && RemoveIfEmpty(loop, loop->postLoopFooter);
  }
  return BypassEmptyBlock(block);
}

}  // namespace

bool IsRegionEmpty(const SCBlock* header, const SCBlock* end) {
  for (const SCBlock* block = header; block != end; block = block->Next()) {
    if (block->IsIfHeader() || block->IsLoopHeader()) {
      // One instruction is allowed in a header: it is then both the first and the last between the
      // markers.
      if (block->HasBodyInsts() && block->BeginMarker()->Next() != block->EndMarker()->Prev()) return false;
    } else if (block->HasBodyInsts() || block->IsCallBlock() || block->IsInlineFuncEnd()) {
      return false;
    } else if (block->IsBreakOrContinue() && !header->IsLoopHeader()) {
      // A jump out of an if bypasses its end, so it has an effect. Jumps of a loop nested in the
      // if count too: such an if is not empty while that loop remains.
      return false;
    }
  }
  return !end->HasBodyInsts();
}

void RemoveRegion(SCBlock* header, SCBlock* end) {
  SCBlock* const before = header->preds[0];
  SCBlock* const after = end->succs[0];
  before->ReplaceSucc(header, after);
  after->ReplacePred(end, before);
  if (after->idom == end) after->idom = before;
  for (SCBlock* block = header; block != end; block = block->Next()) DeleteBlock(block);
  DeleteBlock(end);
}

bool SwapIfBranches(SCIfHeaderBlock* header) {
  // The inverse is looked up before anything changes, so a false return leaves the if as it was.
  const std::optional<Condition> inverse = InverseOf(header->condition->Branch().condition);
  if (!inverse) return false;
  header->condition->Branch().condition = *inverse;

  // Moves the then-side behind the else-side, block by block: T1 T2 E F becomes T2 E T1 F, then E
  // T1 T2 F. The next block is read before the move changes the links.
  for (SCBlock* block = header->thenBlock; block != header->elseBlock;) {
    header->Unit().InsertBlockBefore(header->footer, std::exchange(block, block->Next()));
  }
  std::swap(header->thenBlock, header->elseBlock);
  std::swap(header->succs[0], header->succs[1]);
  SwapPreds(header->footer);
  return true;
}

// A sweep finds more only where the last one removed the test that kept another construct's results alive, so a nest
// of empty ifs takes a sweep for each level. Every change removes a construct or makes an empty then-side the else-side
// for good, so the sweeps end.
void SimplifyCfg(SCShaderUnit& unit) {
  for (bool changed = true; changed;) {
    changed = false;
    // With || in place of |=, the first change would keep SimplifyBlock from running on the rest
    // of the sweep.
    for (SCBlock* const block : unit.Blocks()) changed |= SimplifyBlock(block);
    if (changed && unit.Compiler().IsOptionEnabled(Option::DeadCodeElimination)) EliminateDeadInsts(unit);
  }
}

}  // namespace qor::sc
