// Rewrites the few forms of the middle IR that selection cannot take as they are.
#include "compiler/cfg/io_index.h"
#include "compiler/select/setup/setup.h"

namespace qor::sc {
namespace {

// Counting the lower lanes of a ballot that every lane passes is counting the active lanes.
void ReadActiveMaskInPlaceOfBallot(SCShaderUnit& unit, SCInst* count) {
  const SCInst* const ballot = count->GetSrcDef(1);
  if (!ballot || !ballot->Is(IrOp::Ballot)) return;
  const ChannelSet positions = ballot->GetSwizzle(1).UsedPositions();
  if (positions.Empty()) return;
  const std::optional<LiteralComponent> vote = ballot->GetSrcLiteral(1, ChannelSet::Of(positions.First()));
  if (!vote || vote->value == 0) return;

  SCInst* const activeMask = SCCreateInst(unit, IrOp::Literal);
  activeMask->SetOperandReg(0, RegType::ActiveMask, i32(count->Block()->Id()));
  activeMask->mask = kChannelsXY;
  unit.Entry()->InsertAfterPhis(activeMask);
  count->SetOperandDef(1, activeMask);
  count->InsertSrcBeforeExtra(ballot->GetLastSrcDef());
}

// Keeps the extra source.
void TurnIntoMove(SCInst* inst, SCInstOperand src) {
  const bool hasExtraSrc = inst->HasExtraSrc();
  const SCInstOperand extra = inst->Operand(inst->numSrcs);
  inst->SetOpcode(IrOp::Mov);
  inst->SetOperandFrom(1, src);
  inst->numSrcs = hasExtraSrc ? 2 : 1;
  if (hasExtraSrc) inst->SetOperandFrom(2, extra);
}

SCInstOperand ReadOf(SCInst* def) { return {.def = def, .swizzle = Swizzle::IdentityOn(def->WrittenChannels())}; }

// A copy takes over the computation, which it returns. The instruction, which all users know, moves its result.
SCInst* SplitOffResult(SCInst* inst) {
  SCInst* const computation = inst->Clone();
  computation->SetDstToOwnTemp();
  computation->Clear(InstFlag::TargetDstReg);
  if (computation->HasExtraSrc()) computation->RemoveExtraSrc();
  inst->Block()->InsertBefore(inst, computation);
  TurnIntoMove(inst, ReadOf(computation));
  inst->outputScale = 0;
  inst->modes = {};
  return computation;
}

void IsolateSrc(SCInst* inst, u32 k) {
  SCInst* const move = SCCreateInst(inst->Unit(), IrOp::Mov);
  move->SetDstToOwnTemp();
  move->mask = inst->GetSwizzle(k).UsedPositions();
  move->CopyOperand(1, inst, k);
  inst->Block()->InsertBefore(inst, move);
  inst->SetOperandFrom(k, ReadOf(move));
}

bool AccessesMemory(const SCInst* inst) {
  return (inst->Has(OpTrait::MemAccess) && !inst->Is(IrOp::LoadConstant)) || inst->Has(OpTrait::Lds) ||
         inst->Has(OpTrait::Gds) || inst->Has(OpTrait::UavWrite);
}

// A memory instruction reads registers, and has no modifiers. Only some addresses may stay constants.
bool NeedsOwnMove(const SCInst* inst, u32 k) {
  using enum IrOp;
  if (inst->Is(GdsAppend, GdsConsume, LdsAppend, LdsConsume)) return false;
  if (!inst->IsSrcConstantKind(k)) return inst->HasSrcModifier(k);
  if (k != 2) return true;
  if (inst->Is(UavLoad)) return inst->GetUavDescription().kind != ResourceKind::Raw;
  return !inst->Has(OpTrait::MemoryLoad) && !inst->Is(StoreArray);
}

// The instruction that now does the work is returned.
SCInst* LegalizeResourceInst(SCInst* inst) {
  if (AccessesMemory(inst)) {
    for (const u32 k : inst->FixedSrcs()) {
      if (NeedsOwnMove(inst, k)) IsolateSrc(inst, k);
    }
    if (inst->Has(InstFlag::Clamp)) {
      SCInst* const access = SplitOffResult(inst);
      access->Clear(InstFlag::Clamp);
      return access;
    }
  }
  const bool needsMove = inst->DstType() == RegType::OutputLoopIndexed && !inst->Has(OpTrait::MoveLike);
  return needsMove ? SplitOffResult(inst) : inst;
}

SCInst* Rewrite(SCShaderUnit& unit, SCInst* inst) {
  using enum IrOp;
  if (inst->Is(CountLowerLanes)) ReadActiveMaskInPlaceOfBallot(unit, inst);
  // The third source is the result, as the middle end has expanded it.
  if (inst->Is(UDivByConstant, UModByConstant)) TurnIntoMove(inst, inst->Operand(3));
  if (inst->Is(FetchDescriptor)) inst->mask = kChannelsX;
  if (inst->Is(Export) && inst->GetSrcDef(1) && inst->GetSrcDef(1)->Is(Undefined)) inst->mask = ChannelMask::None();
  if (inst->Has(OpTrait::Kill) && inst->DstType() == RegType::Kill) inst->RemoveDuplicateChannels();
  return LegalizeResourceInst(inst);
}

// Whether the way in which the program declares its parameters gives this input or output an index.
bool IsIndexedParameter(const SCInst* inst) {
  using enum RegType;
  const IoDeclMode mode = inst->Unit().io.mode;
  if (mode == IoDeclMode::None) return false;
  if (inst->Is(IrOp::PixelInput)) {
    const RegType type = inst->Io().declaredType;
    return mode == IoDeclMode::ByRegisterType ? type >= InTexCoord && type <= InFog : type == StageIo;
  }
  if (!inst->Is(IrOp::Export) || inst->WrittenChannels().Empty()) return false;
  const SCIlRegTypeInfo& type = InfoOf(inst->DstType());
  return type.Has(RegTypeFlag::ColorLike) ? mode != IoDeclMode::ByUsage : type.Has(RegTypeFlag::TexCoordLike);
}

}  // namespace

// The block's begin and end markers are not among its instructions, and are left as they are.
void PrepareBlockForSelection(SCSelector& s, SCBlock* block) {
  for (SCInst* inst : block->Insts()) {
    if (!inst->IsLive()) continue;
    // Selection records the instruction's machine result afresh.
    s.ClearResults(inst);
    inst = Rewrite(s.unit, inst);
    RecordUserDataUse(s, inst);
    if (IsIndexedParameter(inst)) {
      s.pixelInputs.parameterCount = std::max(s.pixelInputs.parameterCount, GetFirstEnabledComponentValue(inst) + 1);
    }
    if (s.Stage() != SCStage::Pixel) continue;
    if (inst->Has(OpTrait::ImplicitDerivatives)) s.builder.pixel.needsWholeQuads = true;
    if (inst->Is(IrOp::PixelInput)) RecordPixelInput(s, inst);
  }
  if (s.Stage() == SCStage::Pixel) EnsureBarycentrics(s);
}

}  // namespace qor::sc
