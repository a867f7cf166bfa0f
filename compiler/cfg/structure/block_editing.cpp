// Changes to the structured blocks of a unit in symbol form.
#include "compiler/cfg/structure/block_editing.h"

#include "compiler/cfg/structure/block_cleanup.h"

namespace qor::sc {
namespace {

SCBlock* NewSimpleLike(const SCBlock* model) {
  SCBlock* const block = model->Unit().NewBlock();
  block->nestingLevel = model->nestingLevel;
  return block;
}

// The then-arm is the first predecessor of its footer.
void JoinFooter(SCBlock* tail) {
  // `tail` has to stand at the end of an arm or a loop body, where FooterAfter finds a footer.
  SCBlock* const footer = FooterAfter(tail);
  tail->AddEdge(footer);
  if (footer->IsLoopFooter()) {
    // A loop footer is given its back edge to the header along with the edge from the tail.
    footer->AddEdge(footer->As<SCLoopFooterBlock>()->header);
  } else if (tail->Next() != footer) {
    // Another block between the tail and the footer means that the tail ends the then-arm. AddEdge
    // put it last, so it changes places with the first predecessor.
    std::swap(footer->preds.front(), footer->preds.back());
  }
}

// The result is a reference into the loop's header, so that callers can raise or lower the right
// count directly.
i32& CountOfJumpsLike(const SCLoopJumpBlock* jump) {
  return jump->IsBreak() ? jump->header->breakCount : jump->header->continueCount;
}

// From the back, where the newest and the last of many jumps are.
void RemoveSuccEdges(SCBlock* block) {
  for (SCBlock* const succ : block->succs) {
    const auto found = std::find(succ->preds.rbegin(), succ->preds.rend(), block);
    // Dereferencing the reverse iterator gives the element itself, so the difference is its plain
    // index: 2 for the last of three. One entry goes for each edge. No phi is touched here, unlike
    // in the block cleanup.
    succ->RemovePredAt(u32(&*found - succ->preds.data()));
  }
  block->succs.clear();
}

// Copies a run of blocks in passes, because edges, links and operands may point forward to blocks
// not yet copied. Without `instCopies` the clones are linked through their symbols as they are
// made. With it the unit is in SSA form, and the operands are linked once every clone exists.
class RangeCloner {
 public:
  RangeCloner(SCShaderUnit& unit, SCHashMap<const SCInst*, SCInst*>* instCopies = nullptr)
      : unit_(unit), copies_(unit.Compiler().PassArena()), instCopies_(instCopies) {}

  BlockRange Run(BlockRange range, SCBlock* after) {
    // The originals are listed before anything is inserted, so that copies placed in or right
    // behind the range are not walked themselves.
    SCArenaVector<SCBlock*> originals(copies_.Arena());
    for (SCBlock* block = range.first; block != range.last->Next(); block = block->Next()) originals.push_back(block);
    for (SCBlock* const block : originals) {
      SCBlock* const copy = copies_[block] = block->Clone();
      // Each copy goes behind the one before it, so `after` ends up as the last copy, which the
      // returned range needs.
      unit_.InsertBlockAfter(std::exchange(after, copy), copy);
    }
    for (SCBlock* const block : originals) {
      CopyEdges(block);
      CopyInsts(block);
      CopyLinks(block);
    }
    if (instCopies_) LinkCopiedDefs(originals);
    return {CopyOf(range.first), after};
  }

 private:
  // A block outside the range stands for itself.
  template <typename T>
  T* CopyOf(T* block) const {
    return static_cast<T*>(copies_.Get(block, block));
  }

  // Both lists are filled in the order of the original, so that edges inside the range keep their
  // relative order. Edges that enter or leave the range are left to the caller, except those of
  // jumps.
  void CopyEdges(SCBlock* block) {
    SCBlock* const copy = CopyOf(block);
    for (SCBlock* const pred : block->preds) {
      if (copies_.Contains(pred)) copy->preds.push_back(CopyOf(pred));
    }
    for (SCBlock* const succ : block->succs) {
      if (copies_.Contains(succ)) {
        copy->succs.push_back(CopyOf(succ));
      } else if (const auto* const jump = block->As<SCLoopJumpBlock>()) {
        // A jump out of the range goes to the same target as its original. AddEdge enters it among
        // the target's predecessors too, and the loop's count of breaks or continues grows by one.
        copy->AddEdge(succ);
        ++CountOfJumpsLike(jump);
      }
    }
  }

  void CopyInsts(SCBlock* block) {
    SCBlock* const copy = CopyOf(block);
    for (const SCInst* const inst : block->Insts()) {
      // In SSA form dead instructions are not copied, so they have no entry in the map either.
      if (instCopies_ && !inst->IsLive()) continue;
      SCInst* const clone = inst->Clone();
      copy->AppendInst(clone);
      if (instCopies_) {
        instCopies_->Insert(inst, clone);
      } else {
        unit_.LinkInstOperands(clone);
      }
      // Each clone overwrites the one before, so the last instruction copied remains as the
      // condition. The selector of a jump table is found in the same way.
      if (auto* const header = copy->As<SCIfHeaderBlock>()) header->condition = clone;
      if (auto* const table = copy->As<SCJumpTableBlock>()) table->selector = clone;
      if (auto* const barrier = copy->As<SCBarrierBlock>(); barrier && barrier->barrier == inst)
        barrier->barrier = clone;
      // Here it is the first clone that counts: once the copy has a control, later ones leave it
      // alone.
      if (auto* const loop = copy->As<SCLoopHeaderBlock>(); loop && !loop->control) loop->control = clone;
      if (clone->Is(IrOp::Return, IrOp::SwitchBreak)) unit_.pendingReturns.push_back(clone);
    }
  }

  template <typename T, typename... Links>
  void Remap(SCBlock* block, Links T::*... links) {
    // Each listed pointer is set on the copy in turn. A link to a block of the range leads to its
    // copy; one that leads outside, such as the header of a loop around the range, stays the same.
    if (const T* const original = block->As<T>()) ((CopyOf(block)->As<T>()->*links = CopyOf(original->*links)), ...);
  }

  void CopyLinks(SCBlock* block) {
    Remap(block, &SCIfHeaderBlock::thenBlock, &SCIfHeaderBlock::elseBlock, &SCIfHeaderBlock::footer,
          &SCIfHeaderBlock::previousCase);
    // A copy of a whole switch is a switch: its cases stay cases, each after the copy of the one before.
    if (auto* const header = block->As<SCIfHeaderBlock>()) CopyOf(header)->isCase = header->isCase;
    if (auto* const loop = block->As<SCLoopHeaderBlock>()) CopyOf(loop)->hasDirectBreak = loop->hasDirectBreak;
    Remap(block, &SCIfFooterBlock::header);
    Remap(block, &SCLoopHeaderBlock::footer, &SCLoopHeaderBlock::postLoopFooter, &SCLoopHeaderBlock::exitGuard);
    Remap(block, &SCLoopFooterBlock::header);
    Remap(block, &SCLoopJumpBlock::header);
    NoteCopiedBreak(block);
    Remap(block, &SCJumpTableBlock::footer);
    Remap(block, &SCJumpTableFooterBlock::header);
    // The copied call has to be among the callee's callers before PassCopiedValues asks for its
    // index.
    if (auto* const call = CopyOf(block)->As<SCCallBlock>()) call->callee->callers.push_back(call);
    if (block->IsBarrier()) ++unit_.barrierCount;
  }

  // A copied loop lists the copies of its breaks in ifs, as the translation lists those of a loop whose breaks are
  // structured. A break out of a loop that the range does not hold is the caller's to list.
  void NoteCopiedBreak(SCBlock* block) {
    auto* const jump = block->As<SCLoopJumpBlock>();
    if (!jump || !jump->IsBreak() || jump->openIfCount <= 0 || !copies_.Contains(jump->header)) return;
    if (!unit_.Compiler().IsOptionEnabled(Option::StructureLoopBreaks)) return;
    CopyOf(jump->header)->pendingBreaks.push_back(CopyOf(jump));
  }

  // In SSA form the copies read the copies of what the range defines, and the originals of the rest. Where the unit
  // keeps no user lists, the use counts still take the copies' reads, so that no value is deleted while a copy reads
  // it.
  void LinkCopiedDefs(std::span<SCBlock* const> originals) {
    for (SCBlock* const block : originals) {
      for (SCInst* const clone : CopyOf(block)->Insts()) {
        for (const u32 k : clone->Srcs()) {
          if (SCInst* const* const copy = instCopies_->Find(clone->GetSrcDef(k))) clone->SetOperandDef(k, *copy);
          if (SCInst* const def = clone->GetSrcDef(k); def && !unit_.KeepsUses()) def->CountUse();
        }
        clone->AddSrcUses();
      }
      // The entry's phis lie outside the range, so they need a source for the new caller besides
      // the operands linked above.
      if (auto* const call = block->As<SCCallBlock>()) PassCopiedValues(call, CopyOf(call));
    }
  }

  // The subroutine's entry merges its calls' values: the copy of a call passes the copies of what the call passes.
  void PassCopiedValues(SCCallBlock* call, SCCallBlock* copy) {
    SCSubrEntryBlock* const callee = copy->callee;
    // Operand 0 is the result, so caller 0 passes operand 1. If the original is caller 0 and its
    // copy caller 2, the phi's operand 1 is the model for operand 3.
    const u32 from = u32(callee->FindCallerIndex(call)) + 1;
    const u32 to = u32(callee->FindCallerIndex(copy)) + 1;
    for (SCInst* const phi : callee->Insts()) {
      if (!phi->IsLive() || !phi->IsPhi()) continue;
      SCInst* const passed = phi->GetSrcDef(from);
      SCInst* const* const passedCopy = instCopies_->Find(passed);
      phi->numSrcs = std::max(phi->numSrcs, to);
      phi->SetOperandFrom(to, phi->Operand(from));
      // The operand was copied whole, with a definition whose use was not counted for this place.
      // It is cleared before the counting setter puts in the copy's value, or the same value if it
      // is defined outside the range.
      phi->SetOperandDef(to, nullptr);
      phi->SetSrcDefCounted(to, passedCopy ? *passedCopy : passed);
    }
  }

  SCShaderUnit& unit_;
  SCHashMap<SCBlock*, SCBlock*> copies_;
  SCHashMap<const SCInst*, SCInst*>* instCopies_;
};

// One walk in list order is enough, as each construct's header comes before its footer. The
// enclosing links serve as the stack, so headers and footers must be properly nested, or a footer
// would find nothing open.
void RecomputeNesting(SCShaderUnit& unit) {
  SCIfHeaderBlock* openIf = nullptr;
  SCLoopHeaderBlock* openLoop = nullptr;
  for (SCBlock* const block : unit.Blocks()) {
    // The level is set before the block opens or closes a loop. An outermost loop's header
    // therefore has level 0, while its body and its footer have level 1; a loop header inside that
    // body has 1 and its own body 2.
    block->nestingLevel = openLoop ? openLoop->nestingLevel + 1 : 0;
    if (auto* const header = block->As<SCIfHeaderBlock>()) {
      if (openIf) openIf->isLeaf = false;
      header->isOutermost = !openIf;
      header->enclosingIf = std::exchange(openIf, header);
    } else if (auto* const loop = block->As<SCLoopHeaderBlock>()) {
      loop->enclosingLoop = std::exchange(openLoop, loop);
    } else if (block->IsIfFooter()) {
      openIf = openIf->enclosingIf;
    } else if (block->IsLoopFooter()) {
      openLoop = openLoop->enclosingLoop;
    }
  }
}

}  // namespace

// Answers with the block that closes the construct which `block` opens, or with `block` itself if
// it opens none.
SCBlock* SkipConstruct(SCBlock* block) {
  if (const auto* const header = block->As<SCIfHeaderBlock>()) return header->footer;
  if (const auto* const loop = block->As<SCLoopHeaderBlock>()) return loop->postLoopFooter;
  if (const auto* const table = block->As<SCJumpTableBlock>()) return table->footer;
  return block;
}

SCBlock* FindEnclosingHeader(SCBlock* block) {
  const auto headerOfFooter = [](SCBlock* footer) -> SCBlock* {
    if (auto* const ifFooter = footer->As<SCIfFooterBlock>()) return ifFooter->header;
    if (auto* const loopFooter = footer->As<SCLoopFooterBlock>()) return loopFooter->header;
    if (auto* const tableFooter = footer->As<SCJumpTableFooterBlock>()) return tableFooter->header;
    return nullptr;
  };
  // A header does not enclose itself, so the search starts in front of it.
  block = block->IsIfHeader() || block->IsLoopHeader() ? block->GetPred(0) : block;
  while (block && !block->IsIfHeader() && !block->IsLoopHeader() && !block->IsEntry() && !block->IsSubrEntry()) {
    // A footer met on the way up closes a construct that lies beside the block, not around it. The
    // walk jumps to its header and goes on from there. It ends at an entry if nothing encloses the
    // block, or at null where the predecessors run out.
    if (SCBlock* const header = headerOfFooter(block)) block = header;
    block = block->GetPred(0);
  }
  return block;
}

SCBlock* FooterAfter(const SCBlock* block) {
  SCBlock* const next = block->Next();
  if (next->IsIfFooter() || next->IsLoopFooter()) return next;
  // If the next block is the head of an else-arm, `block` ends the then-arm, and the footer is
  // found through the header. Null means that no arm or loop body ends here.
  const auto* const header = next->preds.empty() ? nullptr : next->preds.front()->As<SCIfHeaderBlock>();
  return header && header->elseBlock == next ? header->footer : nullptr;
}

SCBlock* InsertSimpleBefore(SCBlock* block) {
  // Only the edge from the first predecessor is split; any others still lead straight to `block`.
  SCBlock* const pred = block->preds.front();
  SCBlock* const simple = NewSimpleLike(block);
  pred->SplitEdge(block, simple);
  block->Unit().InsertBlockBefore(block, simple);
  if (auto* const header = pred->As<SCIfHeaderBlock>()) {
    (header->thenBlock == block ? header->thenBlock : header->elseBlock) = simple;
  }
  return simple;
}

SCBlock* InsertSimpleAfter(SCBlock* block) {
  SCBlock* const simple = NewSimpleLike(block);
  // The block must have a successor, and the new block goes on its first edge.
  block->SplitEdge(block->succs.front(), simple);
  block->Unit().InsertBlockAfter(block, simple);
  return simple;
}

SCBlock* SplitBlockAt(SCInst* inst) {
  // `inst` and everything behind it move to the new block. The next instruction is fetched before
  // each move, since appending changes the links.
  SCBlock* const rest = InsertSimpleAfter(inst->Block());
  while (!inst->IsMarker()) rest->AppendInst(std::exchange(inst, inst->Next()));
  return rest;
}

// The test reads the x channel of `value`. It is neither placed nor linked here; WrapInIf does
// both.
SCInst* NewIfTest(SCShaderUnit& unit, Condition condition, SCIlSymbol* value) {
  SCInst* const test = SCCreateInst(unit, IrOp::IfTest);
  test->SetSrc(1, value, kXXXX);
  test->Branch().condition = condition;
  return test;
}

// `first` to `last` become the then-arm, and the else-arm is a single empty block. A simple block
// is put before the new header and another behind its footer.
SCIfHeaderBlock* WrapInIf(SCInst* test, SCBlock* first, SCBlock* last) {
  SCShaderUnit& unit = first->Unit();
  SCBlock* const before = InsertSimpleBefore(first);
  before->RemoveEdge(first);
  auto* const header = unit.NewBlock<SCIfHeaderBlock>(test, nullptr, first);
  unit.LinkInstOperands(test);
  unit.InsertBlockAfter(before, header);
  before->AddEdge(header);

  header->elseBlock = unit.NewBlock();
  header->SetNestingLevel(first->nestingLevel);
  SCBlock* const after = NewSimpleLike(first);
  unit.InsertBlockAfter(last, header->elseBlock);
  unit.InsertBlockAfter(header->elseBlock, header->footer);
  unit.InsertBlockAfter(header->footer, after);

  if (last->IsBreakOrContinue()) {
    // A jump keeps its own target, so the then-arm does not reach the new footer. The block behind
    // the if is then joined to the footer of whatever encloses it.
    JoinFooter(after);
  } else {
    last->succs.front()->MovePredEdge(last, after);
    // This edge is added before the one from the else-arm, which keeps the then-arm the footer's
    // first predecessor.
    last->AddEdge(header->footer);
  }
  header->AddEdge(header->elseBlock);
  header->elseBlock->AddEdge(header->footer);
  header->footer->AddEdge(after);
  return header;
}

SCLoopJumpBlock* AppendBreak(SCBlock* tail, SCLoopHeaderBlock* loop) {
  auto* const jump = tail->Unit().NewBlock<SCLoopJumpBlock>(BlockKind::Break, loop);
  jump->nestingLevel = tail->nestingLevel;
  tail->Unit().InsertBlockAfter(tail, jump);
  // The tail's edge now leads to the break, so the tail no longer runs on to what followed it.
  tail->MoveSuccEdge(tail->succs.front(), jump);
  jump->AddEdge(loop->postLoopFooter);
  ++loop->breakCount;
  return jump;
}

SCBlock* RemoveJump(SCLoopJumpBlock* jump) {
  // A jump that is a whole arm of an if leaves a block of its own in its place: what the arm did goes there, and not
  // into the if, which both arms run.
  SCBlock* const tail = jump->preds.front()->IsIfHeader() ? InsertSimpleBefore(jump) : jump->Prev();
  // The count is lowered while the jump still stands, as its kind and its loop are read from it.
  --CountOfJumpsLike(jump);
  EraseBlocks(jump, jump);
  // With the jump erased, the tail has no way out until it is joined to the footer.
  JoinFooter(tail);
  return tail;
}

void EraseBlocks(SCBlock* first, SCBlock* last, ErasedInsts erased) {
  // The end is fixed before the walk, since `last` is unlinked on the way.
  const SCBlock* const end = last->Next();
  for (SCBlock* block = first; block != end;) {
    for (SCInst* const inst : block->Insts()) {
      if (erased == ErasedInsts::AllButDeclarations && inst->IsLive() && inst->IsDeclarationLike()) {
        // A live declaration only leaves the unit's set and is not erased itself, so that values
        // read outside these blocks keep their definition.
        block->Unit().EraseInstFromSet(inst);
      } else {
        block->EraseInst(inst);
      }
    }
    RemoveSuccEdges(block);
    while (!block->preds.empty()) block->preds.pop_back()->RemoveSuccOnly(block);
    std::exchange(block, block->Next())->Unlink();
  }
}

void BypassBlocks(SCBlock* first, SCBlock* last) {
  // The block before the range takes over the edge out of it. Only the first edge in and the first
  // edge out are joined; the rest are cut with the blocks.
  last->succs.front()->MovePredEdge(last, first->preds.front());
  EraseBlocks(first, last);
}

// The body stays and runs once, straight through. The block before the header is tied to the
// body's first block, then the body's end to what follows the post-loop footer. The header is
// erased last.
void DissolveLoop(SCLoopHeaderBlock* loop) {
  loop->Next()->MovePredEdge(loop, loop->Prev());
  BypassBlocks(loop->footer, loop->postLoopFooter);
  EraseBlocks(loop, loop);
}

// The copies stand behind `after` in the block list, but nothing leads to them yet.
// InsertCloneAfter also puts them on a path.
BlockRange CloneBlockRange(BlockRange range, SCBlock* after) { return RangeCloner(after->Unit()).Run(range, after); }

BlockRange CloneBlockRange(BlockRange range, SCBlock* after, SCHashMap<const SCInst*, SCInst*>& instCopies) {
  return RangeCloner(after->Unit(), &instCopies).Run(range, after);
}

namespace {

BlockRange PutOnEdgeOut(SCBlock* after, BlockRange copy) {
  // `after` must have a successor. An edge from A to B becomes A to the copy's first block, and
  // the copy's last block to B.
  after->succs.front()->MovePredEdge(after, copy.last);
  after->AddEdge(copy.first);
  return copy;
}

}  // namespace

BlockRange InsertCloneAfter(BlockRange range, SCBlock* after) {
  return PutOnEdgeOut(after, CloneBlockRange(range, after));
}

// The caller's map is filled on the way, so that it can find the copy of each live instruction of
// the range.
BlockRange InsertCloneAfter(BlockRange range, SCBlock* after, SCHashMap<const SCInst*, SCInst*>& instCopies) {
  return PutOnEdgeOut(after, CloneBlockRange(range, after, instCopies));
}

void FinishBlockEditing(SCShaderUnit& unit) {
  // Cleanup goes first because it adds and merges blocks; the nesting is then worked out on the
  // final list.
  CleanupBlocks(unit);
  RecomputeNesting(unit);
}

}  // namespace qor::sc
