// Turns sampling instructions into forms that need fewer address registers.
#include "compiler/middle/numbering/sampling_forms.h"

#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

IrOp GetImplicitForm(IrOp op) {
  using enum IrOp;
  switch (op) {
    case SampleDExtra: return SampleExtra;
    case SampleDOffset: return SampleOffset;
    case SampleDIndexed: return SampleIndexed;
    case SampleDOffsetIndexed: return SampleOffsetIndexed;
    case SampleCD: return SampleC;
    case SampleCDExtra: return SampleCExtra;
    case SampleCDPacked: return SampleCPacked;
    case SampleCDOffset: return SampleCOffset;
    case SampleCDIndexed: return SampleCIndexed;
    case SampleCDPackedIndexed: return SampleCPackedIndexed;
    case SampleCDOffsetIndexed: return SampleCOffsetIndexed;
    default: return Sample;
  }
}

// Whether gradient source k has, at this position, the derivative of the coordinate.
bool IsDerivativeOfCoordinate(const SCSimplifyContext& context, u32 k, u32 position, IrOp derivativeOp) {
  const SCInst* const sample = context.Inst();
  const ValueNumber gradient = context.SrcValue(k, position);
  if (gradient <= 0 || sample->HasSrcModifier(k)) return false;
  const auto [derivative, channel] = context.Table().RecordOf(gradient).holder;
  if (!derivative || !derivative->Is(derivativeOp) || derivative->HasExtraState()) return false;

  // Under a branch, the rest of the quad may have stayed behind since the derivative was taken.
  if (!sample->Block()->flags.Has(BlockFlag::AlwaysExecuted) && derivative->Block() != sample->Block()) return false;

  const SCSimplifyContext derived(context.Numbering(), derivative);
  const ValueNumber coordinate = context.SrcValue(1, position);
  return coordinate != kNoValue && derived.SrcValue(1, channel) == coordinate &&
         derived.SrcModifiersOf(1, coordinate) == context.SrcModifiersOf(1, coordinate);
}

// The level is the last channel of the address, and a reference value moves from z to where it was.
bool DropZeroWCoordinate(SCSimplifyContext& context, IrOp reduced) {
  SCInst* const inst = context.Inst();
  const std::optional<u32> level = context.SrcConstant(1, kW);
  if (!level || FloatFromBits(*level) != 0) return false;

  Swizzle& swizzle = inst->Operand(1).swizzle;
  if (DropsThirdChannel(inst->Opcode())) {
    swizzle = {swizzle[kX], swizzle[kY], Swizzle::kUnused, swizzle[kZ]};
  } else {
    swizzle.Set(kW, Swizzle::kUnused);
  }
  inst->SetOpcode(reduced);
  return true;
}

// The level is an operand of its own, right after the address; only forms whose level-zero form also takes its
// operands apart have one to drop it into.
bool DropZeroLevelOperand(SCSimplifyContext& context, IrOp reduced) {
  constexpr u32 kLevelSrc = 2;
  SCInst* const inst = context.Inst();
  if (!InfoOf(reduced).Has(OpTrait::SeparateOperands)) return false;
  const ChannelSet read = inst->GetSrcChannelUsage(kLevelSrc);
  if (read.Empty()) return false;
  for (const u32 position : read) {
    const std::optional<u32> level = context.SrcConstant(kLevelSrc, position);
    if (!level || FloatFromBits(*level) != 0) return false;
  }
  inst->RemoveOperand(kLevelSrc);
  inst->SetOpcode(reduced);
  return true;
}

}  // namespace

bool FoldImplicitGradients(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (!inst->Has(OpTrait::ExplicitGradients)) return false;

  const u32 gradientX = inst->Has(OpTrait::SeparateOperands) ? 3 : 2;
  const ChannelSet positions = inst->GetSrcChannelUsage(gradientX) & InfoOf(inst->GetResourceDimension()).coordChannels;
  if (positions.Empty()) return false;
  for (const u32 position : positions) {
    if (!IsDerivativeOfCoordinate(context, gradientX, position, IrOp::DerivX)) return false;
    if (!IsDerivativeOfCoordinate(context, gradientX + 1, position, IrOp::DerivY)) return false;
  }
  inst->RemoveOperand(gradientX + 1);
  inst->RemoveOperand(gradientX);
  inst->SetOpcode(GetImplicitForm(inst->Opcode()));
  return true;
}

bool FoldZeroLevel(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (!inst->Has(OpTrait::ExplicitLod)) return false;
  const IrOp reduced = GetReducedOpcode(inst->Opcode());
  if (!SCTarget::SupportsOpcode(reduced)) return false;
  return inst->Has(OpTrait::SeparateOperands) ? DropZeroLevelOperand(context, reduced)
                                              : DropZeroWCoordinate(context, reduced);
}

}  // namespace qor::sc
