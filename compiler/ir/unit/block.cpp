// The instruction list and the edges of a middle-IR block.
#include "compiler/ir/unit/block.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Keeps a block's instructions in a list between two markers, and its edges in arrays at both ends
// that must agree. Instructions enter through Adopt, which first unlinks them from their old
// block, and leave through UnlinkInst, which repairs the entry block's last declaration and the
// join flags. The edge methods update both ends and keep predecessor slots where they can, because
// phi sources follow that order. The searches for enclosing constructs climb the dominator tree or
// the first predecessors, jumping from footers to their headers.
template <typename Range, typename Predicate>
auto FindIf(const Range& range, Predicate predicate) {
  const auto found = std::find_if(range.begin(), range.end(), predicate);
  return found == range.end() ? nullptr : *found;
}

// Changes the first match only and keeps its slot; if the old block is absent, nothing happens.
void Replace(SCArenaVector<SCBlock*>& edges, SCBlock* old, SCBlock* replacement) {
  if (const i32 index = edges.IndexOf(old); index >= 0) edges[u32(index)] = replacement;
}

}  // namespace

SCBlock::SCBlock(SCShaderUnit& unit, BlockKind kind)
    : succs(unit.Arena()),
      preds(unit.Arena()),
      domChildren(unit.Arena()),
      domFrontier(unit.Arena()),
      unit_(unit),
      id_(unit.Compiler().counters.block++),
      kind_(kind) {
  for (const IrOp op : {IrOp::BlockBegin, IrOp::BlockEnd}) {
    // The markers are appended directly, because the insertion methods place instructions relative
    // to markers that must already exist.
    SCInst* const marker = unit.Arena().New<SCInst>(unit, op);
    marker->block_ = this;
    insts_.Append(marker);
  }
}

void SCBlock::Unlink() {
  // A second call must stop here, or the barrier count would drop twice for one block.
  if (IsRemoved()) return;
  if (IsBarrier()) --unit_.barrierCount;
  if (SCCallBlock* const call = As<SCCallBlock>(); call && call->callee) call->callee->callers.Remove(call);
  SCListNode::Unlink();
  unit_.InvalidateAnalyses();
}

// ---- Instructions

void SCBlock::UnlinkInst(SCInst* inst) {
  // Read before the unlinking below, while the neighbour can still be reached. The begin marker
  // guarantees that there is one.
  SCInst* const previous = inst->Prev();
  if (SCEntryBlock* const entry = As<SCEntryBlock>(); entry && entry->lastDeclaration == inst) {
    // When the only declaration goes, this becomes the begin marker.
    entry->lastDeclaration = previous;
  }
  // If the removed instruction joined its successor, the previous one keeps its flag and now joins
  // that successor. Otherwise the chain ended here, and a flag left set would tie the previous
  // instruction to an unrelated one.
  if (!inst->Has(InstFlag::JoinNext)) previous->Clear(InstFlag::JoinNext);
  inst->Unlink();
}

void SCBlock::Adopt(SCInst* inst, const SourcePosition& position) {
  // The old block does the unlinking, so that its own last declaration is kept right; it may be
  // this same block.
  if (inst->IsLinked()) inst->block_->UnlinkInst(inst);
  inst->block_ = this;
  inst->Set(InstFlag::Live);
  if (!IsEntry() && inst->position.line == SourcePosition::kUnknownLine && position.line >= 0)
    inst->position = position;
}

void SCBlock::AppendInst(SCInst* inst) {
  Adopt(inst, {});
  if (!IsEntry() && inst->position.line == SourcePosition::kUnknownLine && !unit_.Has(UnitFlag::Translated)) {
    inst->position = unit_.currentPosition;
  }
  inst->LinkBefore(EndMarker());
}

void SCBlock::PrependInst(SCInst* inst) {
  Adopt(inst, {});
  inst->LinkAfter(BeginMarker());
}

void SCBlock::InsertAfter(SCInst* where, SCInst* inst) {
  assert(where->Block() == this && where != inst && where != EndMarker());
  Adopt(inst, where->position);
  inst->LinkAfter(where);
}

void SCBlock::InsertBefore(SCInst* where, SCInst* inst) {
  assert(where->Block() == this && where != inst && where != BeginMarker());
  Adopt(inst, where->position);
  inst->LinkBefore(where);
}

// Without phis the instruction opens the block; after them it takes the place of the first instruction that runs.
void SCBlock::InsertAfterPhis(SCInst* inst) {
  SCInst* where = BeginMarker()->Next();
  // The instruction may already open this block; stepping over it keeps it from being its own
  // insertion point, which InsertBefore forbids.
  if (where == inst) where = where->Next();
  if (!where->IsPhi()) return PrependInst(inst);
  while (where != EndMarker() && (where->IsPhi() || !where->IsLive() || where == inst)) where = where->Next();
  InsertBefore(where, inst);
}

void SCBlock::EraseInst(SCInst* inst) {
  // Operands without a symbol are skipped. The operands themselves stay in the instruction, so
  // only the symbols' lists forget it.
  for (const u32 k : inst->Srcs()) {
    if (SCIlSymbol* const symbol = inst->GetOperandSymbol(k)) symbol->RemoveUse(inst);
  }
  if (SCIlSymbol* const symbol = inst->GetDstSymbol()) symbol->RemoveDef(inst);
  unit_.EraseInstFromSet(inst);
  inst->Clear(InstFlag::Live);
  UnlinkInst(inst);
}

u32 SCBlock::CountOrderedInsts() const {
  return u32(std::count_if(insts_.begin(), insts_.end(), [](const SCInst* inst) {
    return inst->IsLive() && (inst->Has(OpTrait::AluClass) || inst->Has(OpTrait::MemAccess));
  }));
}

bool SCBlock::HasMemoryWrite() const {
  return FindIf(insts_, [](const SCInst* inst) {
    return inst->IsLive() && (inst->Has(OpTrait::MemAccess) ||
                              (inst->DstType() == RegType::Memory && !inst->Is(IrOp::Phi, IrOp::UKillGe)));
  });
}

bool SCBlock::HasSpecialRegisterWrite() const {
  return FindIf(insts_, [](const SCInst* inst) { return inst->IsLive() && !inst->IsPhi() && inst->IsSharedRegDst(); });
}

i32 SCBlock::FindLoopControlReg() const {
  const SCInst* const control =
      FindIf(insts_, [](const SCInst* inst) { return inst->IsLive() && inst->Is(IrOp::LoopControl); });
  if (!control) return 0;
  // The register of the defining instruction's destination takes precedence; the operand's own
  // number serves only when source 1 has no definition.
  return control->GetSrcDef(1) ? control->GetSrcDef(1)->Dst().regNum : control->Operand(1).regNum;
}

// ---- Edges

SCBlock* SCBlock::FindSimpleOrEntryPred() const {
  return FindIf(preds, [](const SCBlock* pred) { return pred->IsSimple() || pred->IsEntry(); });
}

SCBlock* SCBlock::FindSimpleOrExitSucc() const {
  return FindIf(succs, [](const SCBlock* succ) { return succ->IsSimple() || succ->IsExit(); });
}

// A block has few successors, but may have many predecessors.
u32 SCBlock::AddEdge(SCBlock* to) {
  if (const i32 index = succs.Contains(to) ? to->FindPredIndex(this) : -1; index >= 0) return u32(index);
  succs.push_back(to);
  to->preds.push_back(this);
  return to->preds.size() - 1;
}

// The edge must exist, since a failed search would turn a negative index into a huge unsigned one.
// Later predecessors of the target move down one slot, and its phis are not adjusted here.
void SCBlock::RemoveEdge(SCBlock* to) {
  RemoveSuccOnly(to);
  to->RemovePredAt(u32(to->FindPredIndex(this)));
}

// The middle block takes over the old slot at both ends, so the phi sources of the target still
// match. With predecessors {A, this}, the target ends up with {A, middle}.
void SCBlock::SplitEdge(SCBlock* to, SCBlock* middle) {
  ReplaceSucc(to, middle);
  to->ReplacePred(this, middle);
  middle->preds.push_back(this);
  middle->succs.push_back(to);
}

void SCBlock::MovePredEdge(SCBlock* oldPred, SCBlock* newPred) {
  ReplacePred(oldPred, newPred);
  oldPred->RemoveSuccOnly(this);
  if (!newPred->succs.Contains(this)) newPred->succs.push_back(this);
}

// Unlike MovePredEdge, this changes predecessor positions: later ones in the old successor move
// down, and this block joins the end of the new successor's list.
void SCBlock::MoveSuccEdge(SCBlock* oldSucc, SCBlock* newSucc) {
  ReplaceSucc(oldSucc, newSucc);
  oldSucc->RemovePredAt(u32(oldSucc->FindPredIndex(this)));
  if (!newSucc->preds.Contains(this)) newSucc->preds.push_back(this);
}

bool SCBlock::RetargetEdge(SCBlock* pred, SCBlock* succ) {
  if (succ->IsExit() && !unit_.Has(UnitFlag::Translated)) {
    // No edge replaces the path here: the predecessor loses a successor and the exit loses a
    // predecessor.
    pred->RemoveSuccOnly(this);
    succ->RemovePredAt(u32(succ->FindPredIndex(this)));
  } else {
    pred->ReplaceSucc(this, succ);
    succ->ReplacePred(this, pred);
  }
  // Both branches changed only the outer blocks; these two calls drop this block's own ends. Its
  // other edges remain.
  RemovePredAt(u32(FindPredIndex(pred)));
  RemoveSuccOnly(succ);
  return true;
}

void SCBlock::ReplacePred(SCBlock* old, SCBlock* replacement) { Replace(preds, old, replacement); }

void SCBlock::ReplaceSucc(SCBlock* old, SCBlock* replacement) { Replace(succs, old, replacement); }

// ---- Structure

void SCBlock::SetNestingLevel(u32 level) {
  nestingLevel = level;
  const SCIfHeaderBlock* const header = As<SCIfHeaderBlock>();
  if (!header) return;
  for (SCBlock* const part : std::initializer_list<SCBlock*>{header->thenBlock, header->elseBlock, header->footer}) {
    if (part) part->nestingLevel = level;
  }
}

SCBlock* SCBlock::FindDominatingHeader() const {
  for (SCBlock* block = idom; block && block != functionEntry; block = block->idom) {
    if (block->IsIfHeader() || block->IsLoopHeader()) return block;
    if (block->IsIfFooter()) {
      // The loop step then moves on to the header's dominator, so a construct that closed before
      // this block is passed over and not reported.
      block = block->As<SCIfFooterBlock>()->header;
    } else if (block->IsPostLoopFooter()) {
      block = block->As<SCLoopFooterBlock>()->header;
    }
  }
  return nullptr;
}

namespace {

SCBlock* HeaderOfFooter(const SCBlock* block) {
  if (const auto* const ifFooter = block->As<SCIfFooterBlock>()) return ifFooter->header;
  if (const auto* const loopFooter = block->As<SCLoopFooterBlock>()) return loopFooter->header;
  if (const auto* const tableFooter = block->As<SCJumpTableFooterBlock>()) return tableFooter->header;
  return nullptr;
}

// Both fields are null when the walk meets no header of the wanted kind.
struct WalkEnd {
  SCBlock* header = nullptr;
  const SCBlock* arrivedFrom = nullptr;  // The header's successor through which the walk came.
};

// Back from the block to the first header of the kind, over footers to their headers; nothing at a function's entry.
template <typename Block>
WalkEnd WalkBackTo(const SCBlock* block) {
  const SCBlock* from = block;
  // A block of the wanted kind starts from its predecessor, or it would find itself.
  SCBlock* at = Block::IsClassOf(*block) ? block->GetPred(0) : const_cast<SCBlock*>(block);
  while (at && !at->IsEntry() && !at->IsSubrEntry()) {
    if (Block::IsClassOf(*at)) return {at, from};
    // Jumping before the step below makes the inner header the arrival block. If an outer then-arm
    // starts with inner header H, and the walk comes from after H's footer, it goes footer, H,
    // outer header, and arrives from H, which equals thenBlock.
    if (SCBlock* const header = HeaderOfFooter(at)) at = header;
    from = at;
    at = at->GetPred(0);
  }
  return {};
}

}  // namespace

SCIfHeaderBlock* SCBlock::FindControllingIfHeader(bool* viaThen) const {
  const WalkEnd end = WalkBackTo<SCIfHeaderBlock>(this);
  auto* const header = end.header ? end.header->As<SCIfHeaderBlock>() : nullptr;
  // False means either another arm or no header at all, so the returned pointer must be checked
  // first.
  if (viaThen) *viaThen = header && header->thenBlock == end.arrivedFrom;
  return header;
}

SCJumpTableBlock* SCBlock::FindControllingJumpTable(i32* caseIndex) const {
  const WalkEnd end = WalkBackTo<SCJumpTableBlock>(this);
  // The index is that of the case's first block among the table's successors, or -1 without a
  // table.
  if (caseIndex) *caseIndex = end.header ? end.header->FindSuccIndex(const_cast<SCBlock*>(end.arrivedFrom)) : -1;
  return end.header ? end.header->As<SCJumpTableBlock>() : nullptr;
}

SCSubrEntryBlock* SCBlock::FindEnclosingSubroutineEntry() const {
  if (IsSubrEntry()) return nullptr;
  for (SCBlock* at = const_cast<SCBlock*>(this); at && !at->IsEntry(); at = at->GetPred(0)) {
    // The jump precedes the entry test and the step to the first predecessor, so the inside of a
    // finished construct is not walked.
    if (SCBlock* const header = HeaderOfFooter(at)) at = header;
    if (auto* const entry = at->As<SCSubrEntryBlock>()) return entry;
  }
  return nullptr;
}

}  // namespace qor::sc
