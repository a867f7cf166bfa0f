// The register kinds behind ALU operands: where a destination is written, how a source that is no plain register is
// selected (shared registers, indexed constants and inputs, the wave's own values), and which operands are relatively
// addressed, through which index.
#include "common/one_of.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using grouped::AluIndexMode;
using grouped::AluSelector;

// The selects of the values that each wave carries, by the channel read: x, or any other.
struct WaveValueSelect {
  RegType type;
  AluSelector channelX, otherChannels;
  bool readsChannelX;  // the value has one channel: every read reads x
};
constexpr WaveValueSelect kWaveValueSelects[] = {
    {RegType::WaveId, AluSelector::WaveId, AluSelector::WaveId, true},
    {RegType::SimdId, AluSelector::SimdId, AluSelector::SimdId, true},
    {RegType::SeId, AluSelector::SeId, AluSelector::SeId, true},
    {RegType::ActiveMask, AluSelector::ActiveMaskLow, AluSelector::ActiveMaskHigh, true},
    {RegType::LdsQueue, AluSelector::LdsQueueX, AluSelector::LdsQueueOther, false},
    {RegType::LdsParamBase, AluSelector::LdsParamBase, AluSelector::LdsParamBase, true},
    {RegType::NewPrimMaskQuad, AluSelector::NewPrimMaskQuad, AluSelector::NewPrimMaskQuad, true},
    {RegType::NewPrimMaskPixel, AluSelector::NewPrimMaskPixelLow, AluSelector::NewPrimMaskPixelHigh, false},
    {RegType::Timer, AluSelector::TimerLow, AluSelector::TimerHigh, false},
};

constexpr u32 IndexingNibble(RegIndexing indexing) { return ToUnderlying(indexing) & 0xF; }
constexpr u32 kLoopIndexed = 1, kRegisterIndexed = 2;

// The indices that the data-share words name for the loop index and for the shared registers through an index
// register.
constexpr u32 kLoopIndex = 4, kSharedByRegisterIndex = 6;

constexpr u32 kLastFlaggingGeneration = 4;

// The loads of index register 0 that the ALU's relatively addressed operands read.
bool IsIndexLoad(const SCInst* inst) {
  return inst && inst->Is(IrOp::Op42, IrOp::Op161, IrOp::Op189, IrOp::Op190) && inst->DstType() == RegType::A;
}

}  // namespace

u32 SCCodeGeneratorClassic::ClauseTemporary(u32 which) const {
  return u32(AluSelector::LastRegister) - which - target_.GetReservedRegistersA();
}

bool SCCodeGeneratorClassic::IsClauseTemporary(i32 reg) const {
  return reg >= 0 && (u32(reg) == ClauseTemporary(0) || u32(reg) == ClauseTemporary(1));
}

i32 SCCodeGeneratorClassic::AluRegisterOf(const SCInst& def) {
  const i32 reg = SCShaderUnit::MapDestRegister(&def);
  if (!threadRegisters_) threadRegisters_ = i32(target_.GetMaxTempRegisters());
  return reg >= *threadRegisters_ ? i32(AluSelector::LastRegister) - reg + *threadRegisters_ : reg;
}

// Generations 1 to 4 mark an ALU clause that reads through the loop index or loads the index register; the later
// words have no such flag.
bool SCCodeGeneratorClassic::RelativeReadsMarkTheClause() const {
  return compiler_.Generation() <= kLastFlaggingGeneration;
}

i32 SCCodeGeneratorClassic::DestRegisterOf(const SCInst& inst) {
  if (inst.IsFlaggedTypeDst()) {
    const i32 reg = AluRegisterOf(inst);
    NoteRegister(reg);
    return reg;
  }
  if (inst.Is(IrOp::Undefined)) return i32(AluSelector::Zero);
  switch (inst.DstType()) {
    case RegType::OutputLoopIndexed:
    case RegType::OutputIndexed: return i32(inst.indexBase);
    case RegType::Shared: return inst.Dst().regNum;
    case RegType::SharedIndexed:
      if (!inst.IsSharedRegDst()) return kNoRegister;
      if (const SCInst* const index = inst.GetSrcDef(2)) return i32(index->indexBase);
      compiler_.Fail(SCError::Internal, "a shared-register write without its index");
    case RegType::Grad:
    case RegType::Memory:
    case RegType::Pred:
    case RegType::SpillSlot:
    case RegType::ResourceIndex:
    case RegType::Ar: return 0;
    case RegType::A:
      if (!inst.Is(IrOp::Op189) && RelativeReadsMarkTheClause()) constIndexFlag_ = true;
      return 0;
    case RegType::Kill: clauseUsesKn_ = true; return 0;
    default: return kNoRegister;
  }
}

SourceAddressing SCCodeGeneratorClassic::ClassifySource(const SCInst& inst, u32 operand) {
  const SCInst* const def = operand == 0 ? &inst : inst.GetSrcDef(operand);
  const RegType type = operand == 0 ? inst.DstType() : def ? def->DstType() : inst.GetSrcType(operand);
  const RegIndexing indexing = InfoOf(type).indexing;
  MarkRelativeConstantRead(inst, operand, def, indexing);
  switch (IndexingNibble(indexing)) {
    case kRegisterIndexed:
      if (indexing == RegIndexing::SharedByRegister) return {true, AluIndexMode::SharedIndexed};
      // A read goes through the index register that its declaration's load wrote; every index load writes the first.
      if (operand != 0 && !IsIndexLoad(def ? def->GetSrcDef(1) : nullptr)) {
        compiler_.Fail(SCError::Unsupported, "a read through an index register that no index load wrote");
      }
      return {true, AluIndexMode::IndexRegister0};
    case kLoopIndexed:
      if (RelativeReadsMarkTheClause()) constIndexFlag_ = true;
      return {true, AluIndexMode::LoopIndex};
    default:
      if (def && def->IsSharedRegDst()) return {true, AluIndexMode::SharedRegister};
      return {};
  }
}

IndexOperand SCCodeGeneratorClassic::IndexOperandOf(const SCInst& inst, u32 operand) {
  // A destination is its own definition, and indexed only where it names a symbol.
  return IndexOperandOf(inst, operand, operand == 0 ? &inst : inst.GetSrcDef(operand));
}

IndexOperand SCCodeGeneratorClassic::IndexOperandOf(const SCInst& inst, u32 operand, const SCInst* def) {
  RegIndexing indexing = RegIndexing::None;
  if (operand != 0) {
    indexing = InfoOf(def ? def->DstType() : inst.GetSrcType(operand)).indexing;
  } else if (inst.Has(InstFlag::DstIsSymbol)) {
    indexing = InfoOf(inst.DstType()).indexing;
  }
  MarkRelativeConstantRead(inst, operand, def, indexing);
  switch (IndexingNibble(indexing)) {
    case kRegisterIndexed:
      if (indexing == RegIndexing::SharedByRegister) return {true, kSharedByRegisterIndex};
      if (!def || def->numSrcs == 0) return {true, std::nullopt};
      return {true, def->GetSwizzle(1)[kX]};
    case kLoopIndexed:
      if (RelativeReadsMarkTheClause()) constIndexFlag_ = true;
      return {true, kLoopIndex};
    default:
      if (def && def->IsSharedRegDst()) return {true, kSharedRegisterIndex};
      return {};
  }
}

// A read relative to the constant file reads the registers from the one it starts at: the constant that the index
// load adds its address to, or the base of a read through the loop index.
void SCCodeGeneratorClassic::MarkRelativeConstantRead(const SCInst& inst, u32 operand, const SCInst* def,
                                                      RegIndexing indexing) const {
  constexpr u32 kBaseConstant = 2;  // Of the index load: the address is the first source.
  if (indexing == RegIndexing::ConstByRegister && def && def->numSrcs >= kBaseConstant &&
      def->Operand(kBaseConstant).regNum >= 0) {
    compiler_.MarkStageRegisterRead(u32(def->Operand(kBaseConstant).regNum));
  }
  if (indexing == RegIndexing::ConstByLoop) {
    const SCIlSymbol* const symbol = inst.GetOperandSymbol(operand);
    if (def || symbol) compiler_.MarkStageRegisterRead(def ? def->indexBase : symbol->indexBase);
  }
}

EncodedSource SCCodeGeneratorClassic::EncodeSpecialSource(const SCInst& def, u32 channel) {
  for (const WaveValueSelect& select : kWaveValueSelects) {
    if (select.type != def.DstType()) continue;
    const AluSelector selector = channel == 0 ? select.channelX : select.otherChannels;
    return {u32(selector), select.readsChannelX ? 0 : channel, false};
  }
  switch (def.DstType()) {
    case RegType::Shared: return {u32(def.Dst().regNum), channel, false};
    case RegType::A: return {u32(AluSelector::Zero), channel, false};
    case RegType::Kill: clauseUsesKn_ = true; return {u32(AluSelector::Zero), channel, false};
    case RegType::ConstIndexed:
    case RegType::ConstLoopIndexed: {
      const u32 selector = u32(AluSelector::ConstantFile) + def.indexBase;
      RecordConstantRead(selector, channel, std::nullopt, true);
      return {selector, channel, false};
    }
    case RegType::InputLoopIndexed:
    case RegType::InputIndexed:
    case RegType::SharedIndexed: return {def.indexBase, channel, false};
    default: break;
  }
  // Any other kind is read at its register.
  const i32 reg = def.Dst().regNum;
  if (reg < 0 || reg > i32(AluSelector::LastRegister)) {
    compiler_.Fail(SCError::Unsupported, "an ALU source of a kind the earlier generations' words cannot read");
  }
  NoteRegister(reg);
  return {u32(reg), channel, false};
}

}  // namespace qor::sc
