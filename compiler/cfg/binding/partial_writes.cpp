// Gives instructions the previous value of what they write, and the state of the memory that they read.
#include "common/one_of.h"
#include "compiler/cfg/binding/binding.h"
#include "compiler/cfg/symbol_builder.h"
#include "compiler/ir/target_base.h"

namespace qor::sc {
namespace {

void BindTextureKill(SCInst* inst) {
  SCIlSymbol* const kill = inst->Unit().symbols.GetOrCreate(RegType::Txk, 0);
  inst->GetDstSymbol()->RemoveDef(inst);
  inst->SetOperandSymbol(0, kill);
  kill->AddDef(inst);
  inst->Unit().FindOrAddInst(inst);
}

// An access of the global share that names a counter reaches that counter's memory. The scalar/vector back end
// reaches counters by appends and consumes alone, and every other access there the memory of counter 0.
i32 SharedMemoryIndex(const SCInst* inst) {
  if (!inst->Has(OpTrait::Gds) || !inst->Gds().hasCounter) return 0;
  const bool namesCounter =
      !inst->Unit().Compiler().UsesScalarVectorBackend() || inst->Is(IrOp::GdsAppend, IrOp::GdsConsume);
  return namesCounter ? i32(inst->Gds().counter) : 0;
}

void BindSharedMemory(SCInst* inst) {
  AddSrc(inst, inst->Unit().symbols.GetOrCreate(inst->Has(OpTrait::Lds) ? RegType::Lds : RegType::Gds,
                                                SharedMemoryIndex(inst)));
}

// The channels that the symbol's uses have read so far, the previous values given here included: a write keeps those
// it leaves, and every channel while nothing has read the symbol. A declaration and a ring write stand for the whole
// value, and a move into an index register for the index alone. Of the declarations only a declared input stands for
// the whole register: another one that leaves channels unwritten keeps them too.
bool KeepsLiveChannels(const SCInst* inst) {
  if (!inst->Has(InstFlag::DstIsSymbol) || inst->HasExtraSrc()) return false;
  if (inst->Has(OpTrait::InputDeclaration) || inst->Is(IrOp::RingWrite)) return false;
  const SCIlSymbol* const symbol = inst->GetDstSymbol();
  const ChannelSet unwritten = inst->mask.Unwritten();
  if (symbol->Type() == RegType::Shared) return !unwritten.Empty();
  if (symbol->Type() == RegType::SharedIndexed && inst->Has(OpTrait::MoveLike)) return false;
  return unwritten.HasAny(symbol->IsRead() ? symbol->readChannels : kAllChannels);
}

// Where the target forwards them, the exports that hand a stage's input on keep the input's previous value whole.
bool ForwardsInput(const SCInst* inst) {
  using enum RegType;
  if (!inst->Is(IrOp::Export) || !IsOneOf(inst->DstType(), StageIo, InTexCoord, InColor0, InColor1, InFog))
    return false;
  const SCCompiler& compiler = inst->Unit().Compiler();
  return compiler.HasTarget() && compiler.StageTarget().ForwardsOutputs();
}

void BindInst(SCInst* inst) {
  SCShaderUnit& unit = inst->Unit();
  if (inst->Is(IrOp::TexKill)) BindTextureKill(inst);
  if (inst->DstType() == RegType::Shared) unit.FindOrAddInst(inst);
  if ((inst->Has(OpTrait::Lds) || inst->Has(OpTrait::Gds)) && inst->IsFlaggedTypeDst()) BindSharedMemory(inst);
  if (IsOneOf(inst->DstType(), RegType::OutputLoopIndexed, RegType::OutputIndexed)) return ExpandIndexedOutput(inst);

  const bool changesState =
      inst->IsSpecialTypeDst() || inst->Is(IrOp::ShareWrite, IrOp::TessFactorWrite) || ForwardsInput(inst);
  if (changesState ? !inst->HasExtraSrc() : KeepsLiveChannels(inst)) AddPreviousValueSrc(inst);
}

void BindInstsFrom(SCShaderUnit& unit, u32 firstId) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Id() >= firstId) BindInst(inst);
    }
  }
  unit.firstUnboundInstId = unit.NumInstIds();
}

}  // namespace

void BindPartialWrites(SCShaderUnit& unit) { BindInstsFrom(unit, 0); }

void BindLaterPartialWrites(SCShaderUnit& unit) { BindInstsFrom(unit, unit.firstUnboundInstId); }

}  // namespace qor::sc
