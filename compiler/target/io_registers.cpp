// The numbers under which inputs and outputs meet the hardware.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// The first free register from `number` on, which is returned.
u32 GiveRegister(SCInst* input, u32 number) {
  SCShaderUnit& unit = input->Unit();
  while (number < unit.freeRegisters.size() && !unit.freeRegisters.Test(number)) ++number;
  if (number == unit.freeRegisters.size()) unit.Compiler().Fail(SCError::InputRegisterLimit);
  unit.ClaimInputRegister(number);
  input->Dst().regNum = i32(number);
  input->Set(InstFlag::TargetDstReg);
  return number;
}

}  // namespace

// Instruction selection finds the VGPRs of each kind by the inputs that are enabled.
void SCTarget::AssignBarycentricRegisters(std::span<SCInst* const> declarations) {
  for (SCInst* const declaration : declarations) {
    const bool hasThree = declaration->Io().index == ToUnderlying(InterpolationMode::PullModel);
    declaration->mask = hasThree ? kChannelsXYZ : kChannelsXY;
    declaration->Dst().regType = RegType::Temp;
    GiveRegister(declaration, 0);
  }
}

void AssignRegisterInputs(SCShaderUnit& unit, u32 first) {
  u32 number = first;
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (inst->IsLive() && inst->Is(IrOp::RegisterInput) && !inst->Has(InstFlag::TargetDstReg))
      number = GiveRegister(inst, number);
  }
}

void SCTarget::AssignEntryCopyRegisters() { AssignRegisterInputs(compiler_.Unit(), kFirstVertexInputRegister); }

void SCTarget::ScanExitExports() {
  SCShaderUnit& unit = compiler_.Unit();
  const bool areIndexed = unit.io.flags.HasAny(IoRangeFlag::ParamsIndexedByLoop | IoRangeFlag::ParamsIndexed);
  for (SCInst* const write : unit.Exit()->Insts()) {
    if (!write->IsOutputWrite()) continue;
    for (const u32 channel : write->WrittenChannels()) {
      const ChannelUsage usage = write->Io().channels[channel].usage;
      state.exportsRenderTargetIndex |= usage == ChannelUsage::RenderTargetIndex;
      state.exportsViewportIndex |= usage == ChannelUsage::ViewportIndex;
      state.exportsMiscVector |= usage == ChannelUsage::PointSize;
    }
    const bool isParameter = InfoOf(write->DstType()).flags.HasAny(RegTypeFlag::ColorLike | RegTypeFlag::TexCoordLike);
    if (areIndexed && isParameter) write->SetOperandReg(0, RegType::Slot, i32(write->Io().index));
  }
  state.exportsMiscVector |= state.exportsRenderTargetIndex || state.exportsViewportIndex;
}

}  // namespace qor::sc
