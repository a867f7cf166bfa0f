// Dot products with constant vectors. In the legacy forms a term with a zero factor is zero, whatever the other.
#include "compiler/middle/simplify/constant_folding.h"
#include "compiler/middle/simplify/rules/rules.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// Makes the output scale multiply by the factor, if it can.
bool ScaleResult(SCInst* inst, float factor) {
  const i32 shift = ScaleFactorToShift(factor);
  const SCTargetBase& target = inst->Unit().StageTarget();
  if (shift == 0 || !target.SupportsOutputScale(inst->outputScale + shift, inst->Opcode())) return false;
  inst->outputScale = i8(inst->outputScale + shift);
  return true;
}

// v . (0, 2^n, 0) == v.y * 2^n
bool SimplifyDotWithAxis(SCSimplifyContext& context, u32 k, u32 other) {
  const ChannelSet terms = context.Inst()->GetSrcChannelUsage(k);
  for (const u32 axis : terms) {
    const std::optional<u32> length = context.SrcConstant(k, axis);
    if (!length || GetUniformSrcConstant(context, k, terms - ChannelSet::Of(axis)) != 0u) continue;
    if (*length != FloatBits(1.0f) && !ScaleResult(context.Inst(), FloatFromBits(*length))) return false;
    context.ReplaceWith(IrOp::Mov, {context.SrcChannel(other, axis)});
    return true;
  }
  return false;
}

// v . (2^n, 2^n, 2^n) == (v . (1, 1, 1)) * 2^n
void SimplifyDotScale(SCSimplifyContext& context, u32 k, u32 other) {
  SCInst* const inst = context.Inst();
  const std::optional<u32> factor = GetDotSrcConstant(context, k);
  if (!factor || !ScaleResult(inst, std::abs(FloatFromBits(*factor)))) return;
  inst->SetOperandFrom(k, context.Literal(FloatLiteral(1.0f)));
  inst->Operand(other).neg ^= FloatFromBits(*factor) < 0;
}

}  // namespace

void SimplifyDotProduct(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (inst->Has(InstFlag::Precise) || inst->mask.Computed().Empty()) return;
  if (const ConstantVector results = FoldConstants(context); !results.known.Empty()) {
    context.ReplaceByConstants(results);
    return;
  }
  if (!inst->Is(IrOp::Dot3Legacy, IrOp::Dot4Legacy)) return;

  CancelDoubleNegation(inst);
  for (const auto& [k, other] : kEitherSrc) {
    if (SimplifyDotWithAxis(context, k, other)) return;
    SimplifyDotScale(context, k, other);
    // v . (a, b, c, 0) == v.xyz . (a, b, c)
    if (inst->Is(IrOp::Dot4Legacy) && context.SrcConstant(k, kW) == 0u) inst->SetOpcode(IrOp::Dot3Legacy);
  }
}

}  // namespace qor::sc
