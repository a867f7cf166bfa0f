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

// Where the declarations of the barycentric pairs go: two pairs share a register, the second in z and w, unless the
// one before has a register of its own. The pull model's three values take one.
struct BarycentricPlace {
  i32 reg = -1;
  ChannelSet channels;
};
using BarycentricPlaces = std::array<BarycentricPlace, kNumInterpolationModes>;

BarycentricPlaces PlaceBarycentrics(const std::array<SCInst*, kNumInterpolationModes>& byMode) {
  BarycentricPlaces places{};
  u32 next = 0;
  const BarycentricPlace* previous = nullptr;
  for (u32 mode = 0; mode < kNumInterpolationModes; ++mode) {
    if (!byMode[mode]) continue;
    const bool hasThree = mode == ToUnderlying(InterpolationMode::PullModel);
    if (!hasThree && previous && previous->channels == kChannelsXY) {
      places[mode] = {previous->reg, kChannelsZW};
    } else {
      next = GiveRegister(byMode[mode], next) + 1;
      places[mode] = {i32(next - 1), hasThree ? kChannelsXYZ : kChannelsXY};
    }
    previous = &places[mode];
  }
  return places;
}

Swizzle ShiftedToUpperPair(Swizzle swizzle) {
  for (u32 position = 0; position < kNumChannels; ++position) {
    if (swizzle[position] == kX || swizzle[position] == kY) swizzle.Set(position, swizzle[position] + kZ);
  }
  return swizzle;
}

// A reader of a pair that its declaration holds in z and w takes it from there.
void ReadUpperPairs(SCShaderUnit& unit, const std::array<SCInst*, kNumInterpolationModes>& byMode) {
  const auto isUpper = [&](const SCInst* def) {
    return def && def->mask.Written() == kChannelsZW && std::ranges::find(byMode, def) != byMode.end();
  };
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      for (const u32 k : inst->Srcs()) {
        if (!isUpper(inst->GetSrcDef(k))) continue;
        // The source that the target's rule names; a copy of the pair reads it as its first.
        if (k == (inst->Is(IrOp::MovBarycentric) ? 1u : 2u)) {
          SCTarget::SelectUpperChannelSwizzle(*inst);
        } else {
          inst->SetSwizzle(k, ShiftedToUpperPair(inst->GetSwizzle(k)));
        }
      }
    }
  }
}

}  // namespace

// Instruction selection finds the VGPRs of each kind by the inputs that are enabled; the numbers here keep the
// declarations apart in the middle IR.
void SCTarget::AssignBarycentricRegisters(std::span<SCInst* const> declarations) {
  std::array<SCInst*, kNumInterpolationModes> byMode{};
  for (SCInst* const declaration : declarations) {
    if (declaration->Io().index >= kNumInterpolationModes) compiler_.Fail(SCError::InvalidInputRegister);
    byMode[declaration->Io().index] = declaration;
  }
  const BarycentricPlaces places = PlaceBarycentrics(byMode);
  for (u32 mode = 0; mode < kNumInterpolationModes; ++mode) {
    if (!byMode[mode]) continue;
    SCInst* const declaration = byMode[mode];
    declaration->mask = places[mode].channels;
    declaration->Dst().regType = RegType::Temp;
    declaration->Dst().regNum = places[mode].reg;
    declaration->Set(InstFlag::TargetDstReg);
  }
  ReadUpperPairs(compiler_.Unit(), byMode);
  // Each pair that shares a register follows the one it joins.
  for (const auto& [first, second] : {std::pair{1u, 2u}, std::pair{4u, 5u}}) {
    if (byMode[first] && byMode[second]) byMode[first]->Block()->InsertAfter(byMode[first], byMode[second]);
  }
}

namespace {

// What the next stage reads as one of its inputs: the colours, the fog, and every other attribute. The position and
// the point size go to exports of their own, as do the values that the hardware keeps in memory.
bool IsParameterOutput(RegType type) {
  const SCIlRegTypeInfo& info = InfoOf(type);
  return info.flags.HasAny(RegTypeFlag::ColorLike | RegTypeFlag::TexCoordLike) ||
         (info.symbolClass == SymbolClass::Input && info.Has(RegTypeFlag::Output));
}

}  // namespace

std::optional<u32> AssignRegisterInputs(SCShaderUnit& unit, u32 first) {
  u32 number = first;
  std::optional<u32> last;
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (inst->IsLive() && inst->Is(IrOp::RegisterInput) && !inst->Has(InstFlag::TargetDstReg))
      last = number = GiveRegister(inst, number);
  }
  return last;
}

std::optional<u32> SCTarget::AssignEntryCopyRegisters() {
  return AssignRegisterInputs(compiler_.Unit(), kFirstVertexInputRegister);
}

void SCTarget::ScanExitExports() {
  SCShaderUnit& unit = compiler_.Unit();
  const bool areIndexed = unit.io.flags.HasAny(IoRangeFlag::ParamsIndexedByLoop | IoRangeFlag::ParamsIndexed);
  for (SCInst* const write : unit.Exit()->Insts()) {
    if (!write->IsLive() || !write->IsOutputWrite()) continue;
    for (const u32 channel : write->WrittenChannels()) {
      const ChannelUsage usage = write->Io().channels[channel].usage;
      state.exportsRenderTargetIndex |= usage == ChannelUsage::RenderTargetIndex;
      state.exportsViewportIndex |= usage == ChannelUsage::ViewportIndex;
      state.exportsMiscVector |= usage == ChannelUsage::PointSize;
    }
    if (areIndexed && IsParameterOutput(write->DstType()))
      write->SetOperandReg(0, RegType::Slot, i32(write->Io().index));
  }
  state.exportsMiscVector |= state.exportsRenderTargetIndex || state.exportsViewportIndex;
}

}  // namespace qor::sc
