// The selector's record of results, and the values that it makes on first use.
#include "compiler/select/selector.h"

#include "compiler/select/descriptor_loads.h"

namespace qor::sc {
namespace {

// Dword offsets in the ring table.
constexpr u32 kGraphicsScratchDescriptor = 0;
constexpr u32 kComputeScratchDescriptor = 4;

}  // namespace

SCSelector::SCSelector(SCCompiler& compiler)
    : compiler(compiler),
      arena(compiler.PassArena()),
      chip(compiler.Chip()),
      unit(compiler.Unit()),
      target(compiler.Target()),
      cfg(compiler.Cfg()),
      isa(compiler.Isa()),
      builder(compiler.Builder()),
      blocks_(
          arena, [](i64 item, i64 key) { return CompareKeys64(u64(item), u64(key)); },
          [](i64 key, i64) { return SCHashU32(u64(key)); }, kBlockBuckets) {
  // ResultOf answers with an empty slot for an id beyond this size.
  results_.resize(unit.NumInstIds());
}

void SCSelector::FailUnsupported(const SCInst* inst) const {
  compiler.Fail(SCError::UnsupportedOpcode, inst->Info().name);
}

// SGPR 0 is only a placeholder here and in AppendSystemInput: the real register is given when
// selection finishes.
SCMachineInst* SCSelector::NewSystemInput() const { return AtEntry().EmitTo(MachineReg::Sgpr(0), MachineOp::SysInput); }

SCMachineInst* SCSelector::AppendSystemInput() const {
  return MachineBuilder::AtEnd(cfg.MainEntry()).EmitTo(MachineReg::Sgpr(0), MachineOp::SysInput);
}

SCMachineInst* SCSelector::GetUndefinedValue() {
  if (!shared.undefined) shared.undefined = AtEntry().EmitTo(MachineReg::NewVgpr(4), MachineOp::Undefined);
  return shared.undefined;
}

// It is read in halves like an SGPR pair, and becomes EXEC when selection finishes.
SCMachineInst* SCSelector::GetActiveMask() {
  // The size is in bytes: 8 make a pair of SGPRs, one bit for each of up to 64 lanes.
  if (!shared.activeMask) shared.activeMask = AtEntry().EmitTo(MachineReg::Sgpr(0, 8), MachineOp::SysInput);
  return shared.activeMask;
}

SCMachineInst* SCSelector::GetScratchDescriptor() {
  if (!shared.scratchDescriptor) {
    const u32 offset = Stage() == SCStage::Compute ? kComputeScratchDescriptor : kGraphicsScratchDescriptor;
    shared.scratchDescriptor = LoadInternalDescriptor(*this, offset, true);
  }
  return shared.scratchDescriptor;
}

// The latest call decides which form counts. Recording a channel drops the whole result, while
// recording a whole result leaves the channels in place but hidden, as ResultOf looks at the whole
// one first. For example, channel 1 with size 2 and offset 2 is the upper half of a 4-byte
// operand. A channel other than kWholeResult must be below kNumChannels, as it indexes the array
// directly.
void SCSelector::SetResultOperand(const SCInst* inst, SCMachineOperand* operand, u32 channel, u32 size, u32 offset) {
  Result& result = results_.At(inst->Id());
  result.whole = channel == kWholeResult ? operand : nullptr;
  if (channel == kWholeResult) return;
  if (!result.channels) result.channels = arena.NewArray<SCMachineSrcSlot>(kNumChannels);
  result.channels[channel] = {operand, u16(size), u16(offset)};
}

SCMachineSrcSlot SCSelector::ResultOf(const SCInst* inst, u32 channel) const {
  if (inst->Id() >= results_.size()) return {};
  const Result& result = results_[inst->Id()];
  // The channel is ignored here: the slot covers the first 4 bytes of the operand, and the caller
  // has to step to the component it wants.
  if (result.whole) return {result.whole, 4};
  return result.channels && channel < kNumChannels ? result.channels[channel] : SCMachineSrcSlot{};
}

}  // namespace qor::sc
