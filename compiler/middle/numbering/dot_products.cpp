// The expansion of dot products.
#include "compiler/middle/numbering/dot_products.h"

#include "compiler/middle/numbering/simplify_context.h"

namespace qor::sc {
namespace {

struct DotProduct {
  IrOp op;
  u32 numTerms;  // With two, source 3 is added.
  IrOp multiply;
  IrOp multiplyAdd;
  IrOp add;
};

constexpr DotProduct kDotProducts[] = {
    {IrOp::Dot2AddLegacy, 2, IrOp::FMulLegacy, IrOp::FMadLegacy, IrOp::FAdd},
    {IrOp::Dot3Legacy, 3, IrOp::FMulLegacy, IrOp::FMadLegacy, IrOp::FAdd},
    {IrOp::Dot4Legacy, 4, IrOp::FMulLegacy, IrOp::FMadLegacy, IrOp::FAdd},
    {IrOp::Dot2Add, 2, IrOp::FMul, IrOp::FMad, IrOp::FAdd},
    {IrOp::Dot3, 3, IrOp::FMul, IrOp::FMad, IrOp::FAdd},
    {IrOp::Dot4, 4, IrOp::FMul, IrOp::FMad, IrOp::FAdd},
    {IrOp::HDot3, 3, IrOp::HMul, IrOp::HMad, IrOp::HAdd},
    {IrOp::HDot4, 4, IrOp::HMul, IrOp::HMad, IrOp::HAdd},
};

SCInstOperand Compute(SCSimplifyContext& context, IrOp op, SCSimplifyContext::Sources srcs) {
  return context.Compute(op, kW, srcs);
}

bool IsReplicated(const SCSimplifyContext& context, const DotProduct& dot, u32 k) {
  return context.Inst()->GetSwizzle(k).RestrictedTo(ChannelSet::FirstN(dot.numTerms)).IsUniform();
}

// With every term the same (a.x * b.y in each of the n terms): dot(a, b) == a.x * b.y * n
void ExpandWithEqualTerms(SCSimplifyContext& context, const DotProduct& dot) {
  constexpr u32 kHalfThree = 0x4200, kHalfFour = 0x4400;
  const LiteralComponent count = dot.multiply == IrOp::HMul ? IntLiteral(dot.numTerms == 3 ? kHalfThree : kHalfFour)
                                                            : FloatLiteral(float(dot.numTerms));
  const SCInstOperand term = Compute(context, dot.multiply, {context.SrcChannel(1, kX), context.SrcChannel(2, kX)});
  context.ReplaceWith(dot.multiply, {term, context.Literal(count)});
}

// With one side replicated (r.x in every term): dot(v, r) == (v.x + v.y + v.z) * r.x
void ExpandWithCommonFactor(SCSimplifyContext& context, const DotProduct& dot, u32 vector, u32 factor) {
  const auto at = [&](u32 position) { return context.SrcChannel(vector, position); };
  const SCInstOperand low = Compute(context, dot.add, {at(kX), at(kY)});
  const SCInstOperand high = dot.numTerms == 3 ? at(kZ) : Compute(context, dot.add, {at(kZ), at(kW)});
  context.ReplaceWith(dot.multiply, {Compute(context, dot.add, {high, low}), context.SrcChannel(factor, kX)});
}

// The terms are added from the last to the first.
void ExpandTermByTerm(SCSimplifyContext& context, const DotProduct& dot) {
  const auto a = [&](u32 position) { return context.SrcChannel(1, position); };
  const auto b = [&](u32 position) { return context.SrcChannel(2, position); };
  u32 position = dot.numTerms - 1;
  SCInstOperand sum = dot.numTerms == 2
                          ? Compute(context, dot.multiplyAdd, {a(position), b(position), context.SrcChannel(3, kZ)})
                          : Compute(context, dot.multiply, {a(position), b(position)});
  while (--position != kX) sum = Compute(context, dot.multiplyAdd, {a(position), b(position), sum});
  context.ReplaceWith(dot.multiplyAdd, {a(kX), b(kX), sum});
}

// Out of line: nearly every instruction is turned away before it, and then needs no frame for it.
[[gnu::noinline]] void ExpandReduction(SCSimplifyContext& context) {
  const DotProduct* const dot = std::find_if(std::begin(kDotProducts), std::end(kDotProducts),
                                             [&](const DotProduct& row) { return context.Inst()->Is(row.op); });
  if (dot == std::end(kDotProducts)) return;

  // Factoring rounds differently, and can overflow where the terms do not.
  const bool mayFactor = dot->numTerms > 2 && !context.IsExact();
  const bool isFirstReplicated = mayFactor && IsReplicated(context, *dot, 1);
  const bool isSecondReplicated = mayFactor && IsReplicated(context, *dot, 2);
  if (isFirstReplicated && isSecondReplicated) {
    ExpandWithEqualTerms(context, *dot);
  } else if (isFirstReplicated) {
    ExpandWithCommonFactor(context, *dot, 2, 1);
  } else if (isSecondReplicated) {
    ExpandWithCommonFactor(context, *dot, 1, 2);
  } else if (dot->multiply != IrOp::HMul) {  // Selection has a routine for those.
    ExpandTermByTerm(context, *dot);
  }
}

}  // namespace

void ExpandDotProduct(SCSimplifyContext& context) {
  // The earlier generations' groups take a dot product whole, in the vector slots, unless asked to expand it.
  const SCCompiler& compiler = context.Unit().Compiler();
  if (!compiler.UsesScalarVectorBackend() && !context.Has(Option::ExpandDotProducts)) return;
  if (context.Inst()->Has(TargetOpFlag::Reduction)) ExpandReduction(context);
}

}  // namespace qor::sc
