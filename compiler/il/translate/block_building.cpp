// Lays out ifs and loops as blocks, in program order.
#include "compiler/il/translate/context.h"

#include "common/il/controls.h"

namespace qor::sc {
namespace {

constexpr SourcePosition kGenerated{SourcePosition::kGeneratedLine, 0};

// The block that led to the jump.
SCBlock* CutOff(SCBlock* jump) {
  SCBlock* const before = jump->preds.front();
  before->RemoveEdge(jump);
  return before;
}

}  // namespace

void SCIlTranslationContext::Place(SCBlock* block) {
  block->nestingLevel = nestingLevel;
  unit.InsertBlockAfter(currentBlock, block);
  currentBlock = block;
}

void SCIlTranslationContext::ContinueIn(SCBlock* block) {
  currentBlock->AddEdge(block);
  Place(block);
}

void SCIlTranslationContext::PlaceBarrier(SCInst* barrier) {
  ContinueIn(unit.NewBlock<SCBarrierBlock>(barrier));
  unit.LinkInstOperands(barrier);
  ++unit.barrierCount;
  NewSimpleBlock();
}

// ---- Ifs

SCIfHeaderBlock* SCIlTranslationContext::OpenIf(SCInst* condition) {
  SCIfHeaderBlock* const enclosing = ifStack.empty() ? nullptr : ifStack.back();
  auto* const header = unit.NewBlock<SCIfHeaderBlock>(condition, enclosing);
  unit.LinkInstOperands(condition);
  if (enclosing) enclosing->isLeaf = header->isOutermost = false;
  if (SCLoopHeaderBlock* const loop = InnermostLoop()) ++loop->openIfCount;
  ifStack.push_back(header);

  ContinueIn(header);
  Place(header->thenBlock);
  return header;
}

SCIfHeaderBlock* SCIlTranslationContext::OpenHintedIf(SCInst* condition) {
  SCIfHeaderBlock* const header = OpenIf(condition);
  header->flattenHint = inst.token.Has(il::flow::kFlatten);
  header->branchHint = inst.token.Has(il::flow::kBranch);
  return header;
}

void SCIlTranslationContext::OpenElse() {
  SCIfHeaderBlock* const header = ifStack.back();
  Place(header->elseBlock = unit.NewBlock());
  header->AddEdge(header->elseBlock);
  header->elseBlock->BeginMarker()->position = header->isCase ? kGenerated : unit.currentPosition;
  if (header->isCase) header->footer->BeginMarker()->position = unit.currentPosition;
}

void SCIlTranslationContext::CloseIf() {
  SCIfHeaderBlock* const header = ifStack.back();
  // An else that the program does not give marks no position, not even on the footer of a case.
  if (!header->elseBlock) {
    Place(header->elseBlock = unit.NewBlock());
    header->AddEdge(header->elseBlock);
    header->elseBlock->BeginMarker()->position = kGenerated;
  }
  SCBlock* thenTail = header->elseBlock->Prev();
  SCBlock* elseTail = currentBlock;
  Place(header->footer);
  if (!header->isCase) header->footer->BeginMarker()->position = unit.currentPosition;

  SCLoopJumpBlock* const commonJump = MergeJumps(thenTail, elseTail);
  for (SCBlock* const tail : {thenTail, elseTail}) {
    if (!tail->IsBreakOrContinue()) tail->AddEdge(header->footer);
  }
  NewSimpleBlock();
  ifStack.pop_back();
  if (SCLoopHeaderBlock* const loop = InnermostLoop()) --loop->openIfCount;
  // A jump that both arms took now lies one if further out. A break stays noted as it was.
  if (commonJump) {
    ContinueIn(commonJump);
    --commonJump->openIfCount;
  }
}

// If both arms jump, nothing would reach the footer. So one jump, a continue if there is one, is taken out of its arm
// to go behind the if, and stands for the other as well if they are alike.
SCLoopJumpBlock* SCIlTranslationContext::MergeJumps(SCBlock*& thenTail, SCBlock*& elseTail) {
  auto* const thenJump = thenTail->As<SCLoopJumpBlock>();
  auto* const elseJump = elseTail->As<SCLoopJumpBlock>();
  if (!thenJump || !elseJump) return nullptr;

  if (thenJump->IsBreak() && elseJump->IsContinue()) {
    elseTail = CutOff(elseJump);
    return elseJump;
  }
  if (thenJump->Kind() == elseJump->Kind()) {
    elseTail = CutOff(elseJump);
    RemoveJump(elseJump);
  }
  thenTail = CutOff(thenJump);
  return thenJump;
}

// ---- Loops

SCLoopHeaderBlock* SCIlTranslationContext::OpenLoop(SCLoopHeaderBlock* header) {
  if (!header) header = SCLoopHeaderBlock::NewEndless(unit, InnermostLoop());
  unit.LinkInstOperands(header->control);
  loopStack.push_back(header);
  ContinueIn(header);
  ++nestingLevel;
  NewSimpleBlock();
  header->firstInstId = unit.NumInstIds();
  return header;
}

void SCIlTranslationContext::CloseLoop() {
  SCLoopHeaderBlock* const header = loopStack.pop_back();
  // A continue that ends the body jumps where the body goes anyway. One that nothing reaches has no block to hand its
  // edge to, and is left as it is.
  if (currentBlock->IsContinue() && !currentBlock->preds.empty()) {
    auto* const needless = currentBlock->As<SCLoopJumpBlock>();
    currentBlock = CutOff(needless);
    RemoveJump(needless);
  }
  // A block that nothing reaches leaves the footer unreached, and the loop then has no back edge.
  if (!currentBlock->IsBreak() && !currentBlock->preds.empty()) currentBlock->AddEdge(header->footer);
  Place(header->footer);
  header->footer->BeginMarker()->position = unit.currentPosition;
  if (!header->footer->preds.empty()) header->footer->AddEdge(header);

  --nestingLevel;
  Place(unit.NewBlock());
  header->AddEdge(currentBlock);
  ContinueIn(header->postLoopFooter);
  NewSimpleBlock();
}

void SCIlTranslationContext::JumpTo(BlockKind kind, SCBlock* destination) {
  SCLoopHeaderBlock* const loop = loopStack.back();
  ContinueIn(unit.NewBlock<SCLoopJumpBlock>(kind, loop));
  currentBlock->AddEdge(destination);
}

// Outside every loop there is nothing to leave.
void SCIlTranslationContext::BreakLoop() {
  if (loopStack.empty()) return;
  SCLoopHeaderBlock* const loop = loopStack.back();
  JumpTo(BlockKind::Break, loop->postLoopFooter);
  ++loop->breakCount;
  NoteBreak(currentBlock->As<SCLoopJumpBlock>());
}

// For the structuring of the loop's breaks.
void SCIlTranslationContext::NoteBreak(SCLoopJumpBlock* jump) {
  if (!Has(Option::StructureLoopBreaks)) return;
  SCLoopHeaderBlock* const loop = jump->header;
  if (loop->openIfCount > 0) {
    loop->pendingBreaks.push_back(jump);
  } else {
    loop->hasDirectBreak = true;
  }
}

void SCIlTranslationContext::ForgetBreak(SCLoopJumpBlock* jump) {
  SCArenaVector<SCLoopJumpBlock*>& pending = jump->header->pendingBreaks;
  if (const i32 index = pending.IndexOf(jump); index >= 0) pending.EraseAt(u32(index));
}

// Outside every if, the end of the body is next anyway; outside every loop there is no body.
void SCIlTranslationContext::ContinueLoop() {
  if (loopStack.empty()) return;
  SCLoopHeaderBlock* const loop = loopStack.back();
  if (loop->openIfCount == 0) return;
  JumpTo(BlockKind::Continue, loop->footer);
  ++loop->continueCount;
}

// The jump has been cut off already.
void SCIlTranslationContext::RemoveJump(SCLoopJumpBlock* jump) {
  SCLoopHeaderBlock* const loop = jump->header;
  --(jump->IsBreak() ? loop->breakCount : loop->continueCount);
  ForgetBreak(jump);
  jump->RemoveEdge(jump->succs.front());
  jump->Unlink();
}

}  // namespace qor::sc
