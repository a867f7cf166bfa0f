// The sources that tie instructions to discards, to descriptors and to the driver's constants.
#include <optional>

#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

bool NeedsLiveMask(const SCInst* inst) {
  using enum IrOp;
  return inst->IsOutputWrite() || inst->Has(OpTrait::UavWrite) || inst->Has(OpTrait::GdsWrite) ||
         inst->Has(OpTrait::GdsReturning) || inst->Is(GdsAppend, GdsConsume, Ballot) ||
         (inst->Is(StoreArray) && inst->DstType() == RegType::Global) ||
         (inst->Is(CountLowerLanes) && inst->GetSrcType(1) == RegType::ActiveMask);
}

// ---- Descriptors by slot

SCIlSymbol* ConstBuffer(SCShaderUnit& unit, u32 slot) {
  return unit.symbols.GetOrCreate(RegType::ConstBuffer, i32(slot));
}

// `indexSrc` is the source that is added to the slot, or -1.
void AddDescriptorLoad(SCInst* inst, u32 table, u32 slot, i32 indexSrc) {
  const SCSymbolBuilder b = SCSymbolBuilder::Before(inst);
  SCIlSource index = IntLiteral(slot);
  if (indexSrc >= 0) index = b.ComputeScalar(IrOp::IAdd, {SourceOf(inst, u32(indexSrc)), index});
  AddSrc(inst, b.LoadConstant(table, index));
}

// Vertex inputs and the immediate constant buffer are read through the driver's own descriptors.
bool ReadsResourceTable(const SCInst* inst) {
  const bool hasResource =
      inst->Has(OpTrait::TexResource)
          ? !inst->Has(OpTrait::QuadDerivative)
          : inst->Has(OpTrait::BufResource) && !inst->Is(IrOp::LoadVertexInput, IrOp::LoadIndexedConstant);
  return hasResource && inst->GetResourceSlot() < 0 &&
         !inst->flags.HasAny(InstFlag::DescriptorInOperand | InstFlag::DescriptorFromDef);
}

// Without ranges, the two parts of the index are one slot.
void BindDescriptorDecl(SCInst* decl) {
  const u32 index = u32(decl->GetExtraSrcIndexA());
  const SCIlSource parts = SourceOf(decl, index);
  ReplaceSrc(decl, index,
             SCSymbolBuilder::Before(decl).ComputeScalar(IrOp::IAdd, {parts.Channel(kX), parts.Channel(kY)}));
  const RegType type = decl->DstType();
  if (type == RegType::ImageDescriptor || type == RegType::BufferDescriptor) {
    AddSrc(decl, ConstBuffer(decl->Unit(), SCTarget::kResourceTableBuffer));
  } else if (type == RegType::SamplerDescriptor) {
    AddSrc(decl, ConstBuffer(decl->Unit(), SCTarget::kSamplerTableBuffer));
  }
}

void BindTableEntries(SCInst* inst) {
  if (inst->Is(IrOp::DescriptorDecl)) return BindDescriptorDecl(inst);
  if (!ReadsResourceTable(inst)) return;
  AddDescriptorLoad(inst, SCTarget::kResourceTableBuffer, u32(inst->GetResourceNumber()), inst->GetResourceSrcIndex());
  if (inst->UsesSampler()) {
    AddDescriptorLoad(inst, SCTarget::kSamplerTableBuffer, inst->Image().samplerState->sampler,
                      inst->GetSamplerSrcIndex());
  }
}

// ---- Constants

void BindConstants(SCInst* inst) {
  SCShaderUnit& unit = inst->Unit();
  if (inst->Is(IrOp::IfBool)) {
    AddSrc(inst, SourceOf(inst, 1));
    ReplaceSrc(inst, 1, ReferenceLiteral(kBoolConstantReference));
  } else if (inst->Is(IrOp::LoopIndexedRead) && inst->DstType() == RegType::ConstLoopIndexed) {
    AddSrc(inst, ConstBuffer(unit, unit.Target().GetFloatConstBuffer()));
  } else if (inst->Is(IrOp::ConstantData)) {
    AddSrc(inst, ReferenceLiteral(kConstBufferReference, unit.Target().GetConstantDataBuffer()));
  } else if (inst->Is(IrOp::GdsAppend, IrOp::GdsConsume) && inst->Gds().hasCounter) {
    inst->Set(InstFlag::Held | InstFlag::Root);
  }
}

// At the head of the entry block, where it precedes every load.
void DefineConstBuffer(SCIlSymbol* buffer) {
  SCShaderUnit& unit = buffer->Unit();
  SCInst* def = buffer->GetFirstDef();
  if (!def) {
    def = SCCreateInst(unit, IrOp::SymbolDef, buffer, {});
    def->SymbolDef().number = u32(buffer->Number());
    buffer->AddDef(def);
  }
  AddSrc(def, ReferenceLiteral(kConstBufferReference, u32(buffer->Number())));
  unit.Entry()->PlaceInst(def);
}

}  // namespace

// A discard follows the discards before it, through the mask that it writes, and the writes to every shared view:
// the views that a range binds too, whose records lie past the declared numbers. In a pixel shader, what a discarded
// pixel must not do waits for the discards before it.
void BindKillOrder(SCShaderUnit& unit) {
  const bool isPixel = unit.Stage() == SCStage::Pixel;
  std::optional<SCArenaVector<SCIlSymbol*>> views;
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Has(OpTrait::Kill) && inst->DstType() == RegType::Kill) {
        if (!views) views = unit.SharedViewSymbols(unit.uavs.size());
        AddSrc(inst, inst->GetDstSymbol());
        for (SCIlSymbol* const view : *views) AddSrc(inst, view);
      } else if (isPixel && NeedsLiveMask(inst)) {
        AddSrc(inst, unit.symbols.GetOrCreate(RegType::Kill, 0));
      }
    }
  }
}

// Under a range layout an instruction finds its descriptors by the operands that it has.
void BindDescriptors(SCShaderUnit& unit) {
  const bool usesTables = !unit.Target().UsesDescriptorOperands();
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      BindConstants(inst);
      if (usesTables) BindTableEntries(inst);
    }
  }
  // The two descriptor tables are defined whether or not anything reads them.
  for (const u32 table : {SCTarget::kSamplerTableBuffer, SCTarget::kResourceTableBuffer}) ConstBuffer(unit, table);
  for (u32 id = 0; id < unit.symbols.NumSymbols(); ++id) {
    SCIlSymbol* const symbol = unit.symbols.All()[id];
    if (symbol->Type() == RegType::ConstBuffer) DefineConstBuffer(symbol);
  }
}

}  // namespace qor::sc
