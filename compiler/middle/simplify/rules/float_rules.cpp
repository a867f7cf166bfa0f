// The identities of float arithmetic. Most fail for NaNs, infinities or the sign of zero, so they need leave to.
#include <algorithm>
#include <array>

#include "compiler/ir/evaluate.h"
#include "compiler/middle/simplify/conditions.h"
#include "compiler/middle/simplify/rules/rules.h"
#include "compiler/middle/simplify/source_queries.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// The legacy multiplies give zero for a zero factor anyway, and promise nothing about its sign unless they are precise.
bool IsStrict(const ChannelView& view) {
  const bool isLegacy = view.Inst()->Is(IrOp::FMulLegacy, IrOp::FMadLegacy);
  return view.context.IsExact() && (!isLegacy || view.Inst()->Has(InstFlag::Precise));
}

// A NaN, which equals nothing, if the source is no constant.
float FloatOf(const ChannelView& view, u32 k) { return FloatFromBits(view.Constant(k).value_or(kFoldedNaN)); }

bool HasZeroFactor(const ChannelView& view) { return FloatOf(view, 1) == 0 || FloatOf(view, 2) == 0; }

// Arithmetic flushes denormals and a move does not, so exact results need a source that has been through arithmetic.
MaybeSimpler PassOn(const ChannelView& view, Term term) {
  const SCInst* const writer = FindSrcWriter(view.context, term.k, view.channel).def;
  if (!writer || !CanFoldFloatInsts(writer, view.Inst())) return std::nullopt;
  return SimplerForm::Move(term);
}

MaybeSimpler Scale(const ChannelView& view, Term term, i32 shift) {
  const SCInst* const inst = view.Inst();
  const SCTargetBase& target = inst->Unit().StageTarget();
  if (IsStrict(view) || !target.SupportsOutputScale(inst->outputScale + shift, inst->Opcode())) return std::nullopt;
  return SimplerForm::Move(term, shift);
}

// a * b + c == (a * b) + c. A strict sum must not see a product that was rounded or flushed on the way.
MaybeSimpler FoldProduct(const ChannelView& view, IrOp multiply) {
  const std::optional<u32> a = view.Constant(1), b = view.Constant(2);
  if (!a || !b || IsDenormal(*a) || IsDenormal(*b)) return std::nullopt;
  const u32 product = *Evaluate(multiply, *a, *b);
  const bool isExact = double{FloatFromBits(*a)} * FloatFromBits(*b) == FloatFromBits(product);
  if (IsDenormal(product) || (IsStrict(view) && !isExact)) return std::nullopt;
  return SimplerForm::Binary(IrOp::FAdd, Term::Constant(product), Term::Src(3));
}

}  // namespace

// (-a) * (-b) == a * b, and (-a) . (-b) == a . b
void CancelDoubleNegation(SCInst* inst) {
  using enum IrOp;
  if (!inst->Is(FMul, FMulLegacy, FMad, FMadLegacy, Dot3Legacy, Dot4Legacy)) return;
  if (inst->GetSrcNeg(1) && inst->GetSrcNeg(2)) inst->Operand(1).neg = inst->Operand(2).neg = false;
}

MaybeSimpler SimplifyFloatAdd(const ChannelView& view) {
  if (IsStrict(view)) return std::nullopt;
  // x - x == 0
  if (view.AreOpposite(1, 2)) return SimplerForm::Constant(0);
  // x + 0 == x
  for (const auto& [k, other] : kEitherSrc) {
    if (FloatOf(view, k) == 0) return PassOn(view, Term::Src(other));
  }
  // x + x == x * 2
  return view.AreEqual(1, 2) ? Scale(view, Term::Src(2), 1) : std::nullopt;
}

MaybeSimpler SimplifyFloatMul(const ChannelView& view) {
  // x * 0 == 0. The legacy product of a zero factor is +0 against anything, so even a precise one takes it.
  const bool isLegacy = view.Inst()->Is(IrOp::FMulLegacy);
  if ((isLegacy || !IsStrict(view)) && HasZeroFactor(view)) return SimplerForm::Constant(0);
  for (const auto& [k, other] : kEitherSrc) {
    const float factor = FloatOf(view, k);
    const Term term = Term::Src(other).NegatedIf(factor < 0);
    // x * 1 == x, but for the legacy product of -0, which is +0.
    const bool dropsSign = isLegacy && IsStrict(view);
    if (std::abs(factor) == 1 && !dropsSign) return PassOn(view, term);
    // x * 2^n is an output scale.
    if (const i32 shift = ScaleFactorToShift(std::abs(factor))) return Scale(view, term, shift);
  }
  return std::nullopt;
}

MaybeSimpler SimplifyFloatMad(const ChannelView& view) {
  const bool isLegacy = view.Inst()->Is(IrOp::FMadLegacy);
  const IrOp multiply = isLegacy ? IrOp::FMulLegacy : IrOp::FMul;
  if (!IsStrict(view)) {
    // x * 0 + c == c
    if (HasZeroFactor(view)) return PassOn(view, Term::Src(3));
    // a * b + 0 == a * b
    if (FloatOf(view, 3) == 0) return SimplerForm::Binary(multiply, Term::Src(1), Term::Src(2));
  } else if (isLegacy) {
    return std::nullopt;
  }
  // x * 1 + c == x + c
  for (const auto& [k, other] : kEitherSrc) {
    const float factor = FloatOf(view, k);
    if (std::abs(factor) == 1)
      return SimplerForm::Binary(IrOp::FAdd, Term::Src(other).NegatedIf(factor < 0), Term::Src(3));
  }
  return FoldProduct(view, multiply);
}

MaybeSimpler SimplifyMinMax(const ChannelView& view) {
  const bool isMaximum = view.Inst()->Is(IrOp::FMaxLegacy);
  // max(x, x) == x
  if (view.AreEqual(1, 2)) return PassOn(view, Term::Src(1));

  // max(a, b) == a if a >= b. Of two zeros either will do: the legacy forms give the first source where they compare
  // equal, and a decision by sign never puts a zero against a number of the other sign. Where floats are exact, the
  // class of a computed value under a modifier decides nothing.
  const bool modifiesComputedValue = std::ranges::any_of(
      std::array{1u, 2u}, [&](u32 k) { return !view.Constant(k) && view.Inst()->HasSrcModifier(k); });
  if (!(view.context.IsExact() && modifiesComputedValue)) {
    for (const auto& [condition, larger] : {std::pair{Condition::FGe, 1u}, std::pair{Condition::FLe, 2u}}) {
      const ConditionDecision decision = DecideCondition(view.context, condition, 2, view.channel);
      if (decision.holds != true) continue;
      const MaybeSimpler form = PassOn(view, Term::Src(isMaximum ? larger : 3 - larger));
      return form ? form->DecidedByClasses(decision.byComputedClasses) : form;
    }
  }
  // max(x, -x) == |x|, and min(x, -x) == -|x|, but for the sign of a zero: max(-0, +0) is -0. A precise instruction
  // keeps it.
  if (view.Inst()->Has(InstFlag::Precise)) return std::nullopt;
  return view.AreOpposite(1, 2) ? PassOn(view, Term::Src(1).Absolute().NegatedIf(!isMaximum)) : std::nullopt;
}

}  // namespace qor::sc
