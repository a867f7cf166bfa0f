// Gives instructions the previous value of what they write, and the state of the memory that they read.
#include "common/one_of.h"
#include "compiler/cfg/binding/binding.h"
#include "compiler/cfg/symbol_builder.h"
#include "compiler/ir/target_base.h"

namespace qor::sc {
namespace {

// By symbol id.
SCArenaVector<ChannelSet> FindReadChannels(SCShaderUnit& unit) {
  SCArenaVector<ChannelSet> read(unit.Compiler().PassArena(), unit.symbols.NumSymbols());
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      for (const u32 k : inst->Srcs()) {
        const SCIlSymbol* const symbol = inst->GetOperandSymbol(k);
        if (symbol && symbol->IsTemp()) read[symbol->Id()] |= inst->GetSrcRegChannelsRead(k);
      }
    }
  }
  return read;
}

void BindTextureKill(SCInst* inst) {
  SCIlSymbol* const kill = inst->Unit().symbols.GetOrCreate(RegType::Txk, 0);
  inst->GetDstSymbol()->RemoveDef(inst);
  inst->SetOperandSymbol(0, kill);
  kill->AddDef(inst);
  inst->Unit().AddRoot(inst);
}

void BindSharedMemory(SCInst* inst) {
  const bool isCounter = inst->Is(IrOp::GdsAppend, IrOp::GdsConsume) && inst->Gds().hasCounter;
  AddSrc(inst, inst->Unit().symbols.GetOrCreate(inst->Has(OpTrait::Lds) ? RegType::Lds : RegType::Gds,
                                                isCounter ? i32(inst->Gds().counter) : 0));
}

bool KeepsLiveChannels(const SCInst* inst, std::span<const ChannelSet> read) {
  const SCIlSymbol* const symbol = inst->GetDstSymbol();
  if (!inst->Has(InstFlag::DstIsSymbol) || inst->Has(OpTrait::VariableSrcs) || inst->HasExtraSrc()) return false;
  if (symbol->Type() == RegType::Shared) return !inst->mask.Unwritten().Empty();
  if (!symbol->IsTemp() || !InfoOf(symbol->Type()).Has(RegTypeFlag::Value)) return false;
  return inst->mask.Unwritten().HasAny(symbol->hasFixedRegister ? kAllChannels : read[symbol->Id()]);
}

// Where the target forwards them, the exports that hand a stage's input on keep the input's previous value whole.
bool ForwardsInput(const SCInst* inst) {
  using enum RegType;
  if (!inst->Is(IrOp::Export) || !IsOneOf(inst->DstType(), StageIo, InTexCoord, InColor0, InColor1, InFog))
    return false;
  const SCCompiler& compiler = inst->Unit().Compiler();
  return compiler.HasTarget() && compiler.StageTarget().ForwardsOutputs();
}

}  // namespace

void BindPartialWrites(SCShaderUnit& unit) {
  const SCArenaVector<ChannelSet> read = FindReadChannels(unit);
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::TexKill)) BindTextureKill(inst);
      if (inst->DstType() == RegType::Shared) unit.AddRoot(inst);
      if ((inst->Has(OpTrait::Lds) || inst->Has(OpTrait::Gds)) && inst->IsFlaggedTypeDst()) BindSharedMemory(inst);

      const bool changesState =
          inst->IsSpecialTypeDst() || inst->Is(IrOp::ShareWrite, IrOp::TessFactorWrite) || ForwardsInput(inst);
      if (changesState ? !inst->HasExtraSrc() : KeepsLiveChannels(inst, read)) AddPreviousValueSrc(inst);
    }
  }
}

}  // namespace qor::sc
