// Gathers the constants of an instruction's sources in the layout of its opcode, and evaluates it.
#include "compiler/middle/simplify/constant_folding.h"

#include <cmath>

#include "compiler/core/compiler.h"
#include "compiler/ir/evaluate.h"
#include "compiler/ir/target_base.h"
#include "compiler/middle/simplify/source_queries.h"

namespace qor::sc {
namespace {

using Folded = std::optional<u32>;
using Operands = std::array<u32, SCExpression::kMaxSrcs>;

bool YieldsFloat(const SCInst* inst) {
  return !inst->Has(TargetOpFlag::Integer) && !inst->Has(TargetOpFlag::IntegerResult) &&
         !inst->Has(OpTrait::CompareToMask);
}

// What becomes of a denormal depends on the machine instruction that is chosen, so it is left to that.
bool MayFlush(const SCSimplifyContext& context, u32 bits) {
  return IsDenormal(bits) && !context.Has(Option::KeepDenormals32);
}

Folded ReadOperand(const SCSimplifyContext& context, u32 k, u32 position) {
  const Folded bits = context.SrcConstant(k, position);
  if (!bits || !MayFlush(context, *bits)) return bits;
  return GetDirectSourceNumberKind(context.Inst(), k) == NumberKind::Float ? std::nullopt : bits;
}

Folded FoldChannel(const SCSimplifyContext& context, u32 channel, u32 srcCount) {
  const SCInst* const inst = context.Inst();
  Operands operands{};
  for (u32 k = 1; k <= srcCount; ++k) {
    const Folded bits = ReadOperand(context, k, context.SrcPosition(k, channel));
    if (!bits) return std::nullopt;
    operands[k - 1] = *bits;
  }
  return Evaluate(inst->Opcode(), operands[0], operands[1], operands[2], context.Unit().StageTarget().GetAngleUnit());
}

Folded FoldDotOp(const SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  std::array<ConstantVector, SCExpression::kMaxSrcs> vectors;
  for (const u32 k : inst->FixedSrcs()) {
    for (const u32 position : inst->GetSrcChannelUsage(k)) {
      if (const Folded bits = ReadOperand(context, k, position)) vectors[k - 1].Set(position, *bits);
    }
  }
  return EvaluateDot(inst->Opcode(), vectors[0], vectors[1], vectors[2]);
}

// The lighting coefficients (1, diffuse, specular ^ power, 1). A surface that faces away gets no light.
Folded FoldLitChannel(const SCSimplifyContext& context, u32 channel) {
  constexpr float kMaxPower = 128;
  // The other opcode of the coefficients is never folded.
  if (!context.Inst()->Is(IrOp::Lit)) return std::nullopt;
  if (channel == kX || channel == kW) return FloatBits(1.0f);
  const Folded diffuse = ReadOperand(context, 1, kX);
  if (!diffuse) return std::nullopt;
  const bool isLit = FloatFromBits(*diffuse) > 0;
  if (channel == kY) return isLit ? *diffuse : 0;

  const Folded specular = ReadOperand(context, 2, kX), power = ReadOperand(context, 3, kX);
  if (!specular || !power) return std::nullopt;
  if (!isLit || !(FloatFromBits(*specular) > 0)) return 0;
  // s ^ p == 2 ^ (log2 s * p), in the steps and the precision of the hardware's sequence.
  const float log2Specular = float(double{std::log(FloatFromBits(*specular))} / std::log(2.0f));
  const float exponent = log2Specular * std::clamp(FloatFromBits(*power), -kMaxPower, kMaxPower);
  return FloatBits(std::pow(2.0f, exponent));
}

// A 64-bit result has its low word in the even channel of a pair.
Folded FoldDoubleChannel(const SCSimplifyContext& context, u32 channel) {
  const SCInst* const inst = context.Inst();
  std::array<u64, SCExpression::kMaxSrcs> operands{};
  for (const u32 k : inst->FixedSrcs()) {
    const ChannelSet usage = inst->GetSrcChannelUsage(k);
    const ConstantVector words = GetSrcConstants(context, k, usage);
    if (words.known != usage) return std::nullopt;
    operands[k - 1] = Make64(words.values[kX], words.values[kY]);
  }
  const std::optional<u64> result =
      EvaluateDouble(inst->Opcode(), operands[0], operands[1], context.Has(Option::KeepDenormals64));
  if (!result) return std::nullopt;
  if (inst->Is(IrOp::DToF) && MayFlush(context, Low32(*result))) return std::nullopt;
  return channel % 2 == 0 || inst->Is(IrOp::DToF, IrOp::DToI, IrOp::DToU) ? Low32(*result) : High32(*result);
}

Folded FoldResult(const SCSimplifyContext& context, u32 channel, u32 srcCount) {
  const SCInst* const inst = context.Inst();
  if (TargetInfoOf(inst->Opcode()).Is64Bit()) {
    return inst->HasExtraState() ? std::nullopt : FoldDoubleChannel(context, channel);
  }

  const Folded result = IsLitOpcode(inst->Opcode())          ? FoldLitChannel(context, channel)
                        : inst->Has(TargetOpFlag::Reduction) ? FoldDotOp(context)
                                                             : FoldChannel(context, channel, srcCount);
  if (!result) return std::nullopt;
  if (!YieldsFloat(inst)) return inst->HasExtraState() ? std::nullopt : result;
  const u32 bits = inst->HasExtraState() ? ApplyResultModifiers(inst, *result) : *result;
  return MayFlush(context, bits) ? std::nullopt : Folded(bits);
}

}  // namespace

ConstantVector FoldConstants(const SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  ConstantVector results;
  // Folding changes nothing of the instruction, so its count of sources holds for every channel.
  const u32 srcCount = inst->GetNumFixedSrcs();
  if (srcCount > SCExpression::kMaxSrcs || inst->modes != ResultModes()) return results;
  for (const u32 channel : inst->mask.Computed()) {
    if (const Folded bits = FoldResult(context, channel, srcCount)) results.Set(channel, *bits);
  }
  return results;
}

}  // namespace qor::sc
