// The blocks that mark the structure of the control flow.
#include "compiler/ir/unit/block_kinds.h"

#include "compiler/ir/evaluate.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Steps over whole constructs until the arm ends or jumps away.
SCBlock* FindTail(SCBlock* block) {
  while (block && !block->succs.empty() && !block->IsBreakOrContinue()) {
    if (const auto* const loop = block->As<SCLoopHeaderBlock>()) {
      block = loop->postLoopFooter;
    } else if (const auto* const header = block->As<SCIfHeaderBlock>()) {
      block = header->footer;
    } else {
      block = block->succs[0];
    }
  }
  return block;
}

bool IsWholeArm(const SCBlock* block) {
  return block && block->succs.size() == 1 && block->succs[0]->IsIfFooter() && block->preds.size() == 1 &&
         block->preds[0]->IsIfHeader();
}

// The one successor of a block that does nothing, or null.
SCBlock* GetSuccOfEmpty(const SCBlock* block) {
  return block && !block->HasBodyInsts() && block->succs.size() == 1 ? block->succs[0] : nullptr;
}

bool WritesMemoryState(const SCBlock* block, bool phisOnly) {
  if (!block) return false;
  for (const SCInst* const inst : block->Insts()) {
    if (inst->IsLive() && (!phisOnly || inst->IsPhi()) && inst->IsSpecialTypeDst()) return true;
  }
  return false;
}

SCIlSymbol* DefineLoopCount(SCShaderUnit& unit, i32 number, u32 count) {
  SCIlSymbol* const constant = unit.symbols.GetOrCreate(RegType::IntLiteral, number);
  constant->GetFirstDef()->Literal().Set(kX, IntLiteral(count));
  return constant;
}

bool HasIntegerChannel(const SCInst* literal, u32 channel) {
  return literal && literal->IsDeclChannelSet(channel) &&
         literal->Literal().components[channel].kind == LiteralKind::Integer;
}

i32 ChannelOr(const SCInst* literal, u32 channel, i32 otherwise) {
  return literal && literal->IsDeclChannelSet(channel) ? i32(literal->Literal().components[channel].value) : otherwise;
}

SCBlock* CloneIfHeader(SCShaderUnit& unit, const SCIfHeaderBlock& source) {
  auto* const clone = unit.NewBlock<SCIfHeaderBlock>(source.Kind());
  clone->isLeaf = source.isLeaf;
  clone->isOutermost = source.isOutermost;
  clone->knownOutcome = source.knownOutcome;
  return clone;
}

SCBlock* CloneLoopHeader(SCShaderUnit& unit, const SCLoopHeaderBlock& source) {
  auto* const clone = unit.NewBlock<SCLoopHeaderBlock>();
  clone->isEndless = source.isEndless;
  clone->isRepeat = source.isRepeat;
  clone->usesLoopCounter = source.usesLoopCounter;
  clone->forbidsPartialUnroll = source.forbidsPartialUnroll;
  clone->unrollHint = source.unrollHint;
  clone->breakCount = source.breakCount;
  clone->continueCount = source.continueCount;
  clone->storedStart = clone->storedStep = SCLoopHeaderBlock::kUnknownCounterValue;
  return clone;
}

SCBlock* CloneKind(SCShaderUnit& unit, const SCBlock& source) {
  if (const auto* const header = source.As<SCIfHeaderBlock>()) return CloneIfHeader(unit, *header);
  if (const auto* const header = source.As<SCLoopHeaderBlock>()) return CloneLoopHeader(unit, *header);
  if (source.As<SCIfFooterBlock>()) return unit.NewBlock<SCIfFooterBlock>(nullptr, source.Kind());
  if (source.As<SCLoopFooterBlock>()) return unit.NewBlock<SCLoopFooterBlock>(source.Kind(), nullptr);
  if (source.IsJumpTableFooter()) return unit.NewBlock<SCJumpTableFooterBlock>(nullptr);
  if (const auto* const end = source.As<SCInlineFuncEndBlock>()) {
    return unit.NewBlock<SCInlineFuncEndBlock>(end->functionId);
  }
  if (const auto* const jump = source.As<SCLoopJumpBlock>()) {
    auto* const clone = unit.NewBlock<SCLoopJumpBlock>(source.Kind(), jump->header);
    clone->openIfCount = jump->openIfCount;
    return clone;
  }
  if (const auto* const table = source.As<SCJumpTableBlock>()) {
    auto* const clone = unit.NewBlock<SCJumpTableBlock>(nullptr);
    clone->caseValues = table->caseValues;
    clone->caseValues.resize(table->succs.size());
    return clone;
  }
  if (const auto* const call = source.As<SCCallBlock>()) {
    auto* const clone = unit.NewBlock<SCCallBlock>(call->label);
    clone->callee = call->callee;
    return clone;
  }
  if (const auto* const barrier = source.As<SCBarrierBlock>()) {
    auto* const clone = unit.NewBlock<SCBarrierBlock>(nullptr);
    clone->barrier = barrier->barrier;
    return clone;
  }
  return unit.NewBlock();
}

}  // namespace

SCBlock* SCBlock::Clone() const {
  SCBlock* const clone = CloneKind(unit_, *this);
  clone->flags = flags;
  clone->flags.Set(BlockFlag::LoopCopy, flags.Has(BlockFlag::LoopCopy) || IsLoopHeader() || As<SCLoopFooterBlock>());
  clone->nestingLevel = nestingLevel;
  clone->functionEntry = functionEntry;
  clone->inCountedLoop = inCountedLoop;
  clone->cfStackDepth = cfStackDepth;
  return clone;
}

const char* SCBlock::GetKindName() const {
  switch (kind_) {
    case BlockKind::Simple: return "SIMPLE";
    case BlockKind::Entry: return "ENTRY";
    case BlockKind::Exit: return "EXIT";
    case BlockKind::Any: return "ANY";
    case BlockKind::Mirror: return "MIRROR";
    case BlockKind::LoopHeader: return As<SCLoopHeaderBlock>()->isRepeat ? "REP_HEADER" : "LOOP_HEADER";
    case BlockKind::LoopFooter: return "LOOP_FOOTER";
    case BlockKind::PostLoopFooter: return "POST_LOOP_FOOTER";
    case BlockKind::IfHeader: return "IF_HEADER";
    case BlockKind::IfFooter: return "IF_FOOTER";
    case BlockKind::StructuredIfHeader: return "IF_HEADER_S";
    case BlockKind::StructuredIfFooter: return "IF_FOOTER_S";
    case BlockKind::JumpTable: return "JUMP_TABLE";
    case BlockKind::JumpTableFooter: return "JUMP_TABLE_FOOTER";
    case BlockKind::Break: return "BREAK";
    case BlockKind::Continue: return "CONTINUE";
    case BlockKind::Barrier: return "BARRIER";
    case BlockKind::Call: return "CALL_BLOCK";
    case BlockKind::SubrEntry: return "SUBR_ENTRY";
    case BlockKind::SubrExit: return "SUBR_EXIT";
    case BlockKind::InlineFuncEnd: return "INLINE_FUNC_END";
  }
  return "";
}

void SCBlock::SetInstCount(u32 count) {
  if (auto* const entry = As<SCEntryBlock>()) entry->instCount = count;
  if (auto* const entry = As<SCSubrEntryBlock>()) entry->instCount = count;
}

u32 SCBlock::GetInstCount() const {
  if (const auto* const entry = As<SCEntryBlock>()) return entry->instCount;
  if (const auto* const entry = As<SCSubrEntryBlock>()) return entry->instCount;
  return 0;
}

void SCEntryBlock::PlaceInst(SCInst* inst) {
  InsertAfter(lastDeclaration, inst);
  if (inst->numSrcs == 0 && inst->IsDeclarationLike()) lastDeclaration = inst;
}

// ---- Ifs

SCIfHeaderBlock::SCIfHeaderBlock(SCShaderUnit& unit, SCInst* condition, SCIfHeaderBlock* enclosingIf,
                                 SCBlock* thenBlock)
    : SCBlock(unit, condition->Is(IrOp::IfBool) ? BlockKind::StructuredIfHeader : BlockKind::IfHeader),
      condition(condition),
      thenBlock(thenBlock ? thenBlock : unit.NewBlock()),
      footer(
          unit.NewBlock<SCIfFooterBlock>(this, IsStructuredIf() ? BlockKind::StructuredIfFooter : BlockKind::IfFooter)),
      enclosingIf(enclosingIf) {
  AddEdge(this->thenBlock);
  AppendInst(condition);
}

SCBlock* SCIfHeaderBlock::GetThenTail() { return FindTail(thenBlock); }

SCBlock* SCIfHeaderBlock::GetElseTail() { return elseBlock ? FindTail(elseBlock) : this; }

bool SCIfHeaderBlock::IsDiamond() const { return IsWholeArm(thenBlock) && IsWholeArm(elseBlock); }

SCBlock* SCIfHeaderBlock::GetGuardedJump() const {
  SCBlock* const jump = GetSuccOfEmpty(thenBlock);
  const bool isGuard = jump && jump->IsBreakOrContinue() && !jump->HasBodyInsts() && !IsStructuredIf() &&
                       GetSuccOfEmpty(elseBlock) == footer;
  return isGuard ? jump : nullptr;
}

bool SCIfHeaderBlock::HasSpecialTypeWrite() const {
  return WritesMemoryState(footer, true) || WritesMemoryState(thenBlock, false) || WritesMemoryState(elseBlock, false);
}

// ---- Loops

SCLoopJumpBlock::SCLoopJumpBlock(SCShaderUnit& unit, BlockKind kind, SCLoopHeaderBlock* header)
    : SCBlock(unit, kind), header(header), openIfCount(header ? header->openIfCount : 0) {
  if (!unit.Has(UnitFlag::Translated)) BeginMarker()->position = unit.currentPosition;
}

SCLoopHeaderBlock::SCLoopHeaderBlock(SCShaderUnit& unit)
    : SCBlock(unit, BlockKind::LoopHeader), pendingBreaks(unit.Arena()) {}

SCLoopHeaderBlock* SCLoopHeaderBlock::New(SCShaderUnit& unit, SCLoopHeaderBlock* enclosingLoop, IrOp op,
                                          SCIlSymbol* constant) {
  auto* const header = unit.NewBlock<SCLoopHeaderBlock>();
  header->enclosingLoop = enclosingLoop;
  header->isEndless = op == IrOp::EndlessLoopControl;
  header->footer = unit.NewBlock<SCLoopFooterBlock>(BlockKind::LoopFooter, header);
  header->postLoopFooter = unit.NewBlock<SCLoopFooterBlock>(BlockKind::PostLoopFooter, header);
  header->control = SCCreateInst(unit, op);
  header->control->SetOperandReg(0, RegType::Loop, 0);
  header->control->SetOperandSymbol(1, constant);
  header->AppendInst(header->control);
  return header;
}

SCLoopHeaderBlock* SCLoopHeaderBlock::NewEndless(SCShaderUnit& unit, SCLoopHeaderBlock* enclosingLoop) {
  if (unit.endlessLoopRegister < 0) unit.endlessLoopRegister = unit.StageTarget().AllocateConstRegister();
  return New(unit, enclosingLoop, IrOp::EndlessLoopControl,
             DefineLoopCount(unit, unit.endlessLoopRegister, UINT32_MAX));
}

SCLoopHeaderBlock* SCLoopHeaderBlock::NewCounted(SCShaderUnit& unit, SCLoopHeaderBlock* enclosingLoop,
                                                 i32 intConstRegister) {
  return New(unit, enclosingLoop, IrOp::LoopControl, unit.symbols.GetOrCreate(RegType::IntConst, intConstRegister));
}

SCLoopHeaderBlock* SCLoopHeaderBlock::NewRepeat(SCShaderUnit& unit, SCLoopHeaderBlock* enclosingLoop, u32 count) {
  SCIlSymbol* const constant = DefineLoopCount(unit, unit.StageTarget().AllocateConstRegister(), count);
  SCLoopHeaderBlock* const header = New(unit, enclosingLoop, IrOp::LoopControl, constant);
  header->isRepeat = true;
  return header;
}

// A copy of a header has no control until the instructions are copied.
SCInst* SCLoopHeaderBlock::GetControlLiteral() const {
  if (!control) return nullptr;
  return Unit().IsSsaForm() ? control->GetSrcDef(1) : control->GetOperandSymbol(1)->GetFirstDef();
}

bool SCLoopHeaderBlock::HasConstantControl() const {
  if (isEndless) return false;
  const SCInst* const literal = GetControlLiteral();
  const bool needsIndex = usesLoopCounter && !isRepeat;
  return HasIntegerChannel(literal, kX) &&
         (!needsIndex || (HasIntegerChannel(literal, kY) && HasIntegerChannel(literal, kZ)));
}

i32 SCLoopHeaderBlock::GetCount() const { return ChannelOr(GetControlLiteral(), kX, 0); }

i32 SCLoopHeaderBlock::GetCounterValue(u32 channel, u32 stored) const {
  const SCInst* const literal = GetControlLiteral();
  if (literal && literal->IsDeclChannelSet(channel)) return i32(literal->Literal().components[channel].value);
  switch (valueKind) {
    case LoopValueKind::Integer: return i32(stored);
    case LoopValueKind::Float: return i32(*Evaluate(IrOp::FToI, stored));
    case LoopValueKind::Unknown: break;
  }
  return -1;
}

i32 SCLoopHeaderBlock::GetStart() const { return GetCounterValue(kY, storedStart); }

i32 SCLoopHeaderBlock::GetStep() const { return GetCounterValue(kZ, storedStep); }

bool SCLoopHeaderBlock::SetCount(i32 count) {
  if (GetCount() == count) return true;

  SCShaderUnit& unit = Unit();
  const auto holdsCount = [count](const SCInst* def) {
    return def->IsLive() && def->DstType() == RegType::IntLiteral && HasIntegerChannel(def, kX) &&
           ChannelOr(def, kX, 0) == count;
  };
  const auto found = std::find_if(unit.literalDefs.begin(), unit.literalDefs.end(), holdsCount);
  SCInst* literal = found != unit.literalDefs.end() ? *found : nullptr;
  if (!literal) {
    const std::optional<i32> number = unit.StageTarget().TryAllocateConstRegister();
    if (!number) return false;
    literal = DefineLoopCount(unit, *number, u32(count))->GetFirstDef();
  }

  if (unit.IsSsaForm()) {
    control->SetSrcDefCounted(1, literal);
  } else {
    control->ReleaseOperand(1);
    control->SetOperandSymbol(1, literal->GetDstSymbol());
    literal->GetDstSymbol()->AddUse(1, control);
  }
  return true;
}

// ---- Others

SCJumpTableBlock::SCJumpTableBlock(SCShaderUnit& unit, SCInst* selector)
    : SCBlock(unit, BlockKind::JumpTable), selector(selector), caseValues(unit.Arena()) {
  if (selector) AppendInst(selector);
}

SCSubrEntryBlock::SCSubrEntryBlock(SCShaderUnit& unit, u32 label)
    : SCBlock(unit, BlockKind::SubrEntry), label(label), callers(unit.Arena()) {}

SCBarrierBlock::SCBarrierBlock(SCShaderUnit& unit, SCInst* barrier)
    : SCBlock(unit, BlockKind::Barrier), barrier(barrier) {
  if (barrier) AppendInst(barrier);
}

SCAnyBlock::SCAnyBlock(SCShaderUnit& unit)
    : SCBlock(unit, BlockKind::Any), outerValues(unit.Arena()), values(unit.Arena()) {}

void SCAnyBlock::MoveToEnd(SCInst* value) {
  values.RemoveIf([value](const SCInst* entry) { return entry == value; });
  values.push_back(value);
}

}  // namespace qor::sc
