// The identities of float arithmetic. Most fail for NaNs, infinities or the sign of zero, so they need leave to.
#include <algorithm>
#include <array>

#include "compiler/ir/evaluate.h"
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

namespace {

// Where a sign class puts its values against zero; classes that straddle it place nothing.
enum class SideOfZero : u8 { None, Below, At, Above };

SideOfZero SideOf(SignClass sign) {
  using enum SignClass;
  switch (sign) {
    case Negative:
    case NonPositive: return SideOfZero::Below;
    case Zero: return SideOfZero::At;
    case NonNegative:
    case Positive: return SideOfZero::Above;
    default: return SideOfZero::None;
  }
}

// The source, 1 or 2, that a maximum of values of these classes gives, or 0 where the classes do not tell. Values on
// the same side of zero are not ordered by their classes; a zero against a number that may be zero is either.
u32 MaximumByClasses(SignClass a, SignClass b) {
  const SideOfZero first = SideOf(a), second = SideOf(b);
  if (first == SideOfZero::None || second == SideOfZero::None) return 0;
  if (first == second) return first == SideOfZero::At ? 1 : 0;
  return first > second ? 1 : 2;
}

// Arithmetic flushes denormals and a move does not, so a source that replaces the instruction must have been through
// arithmetic where exact results are needed.
bool IsFloatCompatible(const SCSimplifyContext& context, u32 k, u32 channel) {
  const SCInst* const writer = FindSrcWriter(context, k, context.SrcPosition(k, channel)).def;
  return writer && CanFoldFloatInsts(writer, context.Inst());
}

bool ReplaceBySrcIfFloatCompatible(SCSimplifyContext& context, u32 k) {
  for (const u32 channel : context.Inst()->mask.Computed()) {
    if (!IsFloatCompatible(context, k, channel)) return false;
  }
  context.ReplaceBySrc(k);
  return true;
}

// The value numbers of the two sources, which leave out the modifiers of computed values, agree on every channel.
bool SrcsAgreeOnWrittenChannels(const SCSimplifyContext& context) {
  for (const u32 channel : context.Inst()->mask.Computed()) {
    const ValueNumber value = context.SrcValue(1, context.SrcPosition(1, channel));
    if (value == kNoValue || value != context.SrcValue(2, context.SrcPosition(2, channel))) return false;
  }
  return true;
}

bool HaveSameModifiers(const SCInst* inst) {
  return inst->GetSrcNeg(1) == inst->GetSrcNeg(2) && inst->GetSrcAbs(1) == inst->GetSrcAbs(2);
}

bool AreNegationsOfEachOther(const SCInst* inst) {
  return inst->GetSrcNeg(1) != inst->GetSrcNeg(2) && inst->GetSrcAbs(1) == inst->GetSrcAbs(2);
}

// max(a, b) == a if a >= b. Where floats are exact, the class of a computed value under a modifier decides nothing:
// |NaN| is no number to compare.
bool SimplifyMinMaxBySignClass(SCSimplifyContext& context, bool isMaximum) {
  const SCInst* const inst = context.Inst();
  u32 chosen = 0;
  bool byComputedClasses = false;
  for (const u32 channel : inst->mask.Computed()) {
    std::array<SignClass, 2> classes{};
    for (const u32 k : {1u, 2u}) {
      const u32 position = context.SrcPosition(k, channel);
      const ValueNumber value = context.SrcValue(k, position);
      if (value == kNoValue) return false;
      if (!IsConstant(value)) {
        if (inst->HasSrcModifier(k) && context.IsExact()) return false;
        byComputedClasses = true;
      }
      classes[k - 1] = context.SrcClasses(k, position).sign;
    }
    if (classes[0] == SignClass::Zero && classes[1] == SignClass::Zero) continue;
    u32 source = MaximumByClasses(classes[0], classes[1]);
    if (!isMaximum && source != 0) source = 3 - source;
    if (source == 0 || (chosen != 0 && chosen != source)) return false;
    chosen = source;
  }
  if (byComputedClasses) ++context.Unit().signClassDecisions;
  return ReplaceBySrcIfFloatCompatible(context, chosen != 0 ? chosen : 1);
}

// max(x, x) == x
bool SimplifyMinMaxSame(SCSimplifyContext& context) {
  return SrcsAgreeOnWrittenChannels(context) && HaveSameModifiers(context.Inst()) &&
         ReplaceBySrcIfFloatCompatible(context, 1);
}

// max(x, -x) == |x|, and min(x, -x) == -|x|, but for the sign of a zero: max(-0, +0) is -0. A precise instruction
// keeps it.
bool SimplifyMinMaxOfNegation(SCSimplifyContext& context, bool isMaximum) {
  SCInst* const inst = context.Inst();
  if (inst->Has(InstFlag::Precise) || !SrcsAgreeOnWrittenChannels(context) || !AreNegationsOfEachOther(inst)) {
    return false;
  }
  // Constants of one sign need no absolute value: the larger of c and -c is whichever is not negative.
  std::optional<bool> sign;
  if (!inst->HasSrcModifier(1)) {
    for (const u32 channel : inst->mask.Computed()) {
      const std::optional<u32> bits = context.SrcConstant(1, context.SrcPosition(1, channel));
      const std::optional<bool> negative = bits ? std::optional(Bit<31>(*bits)) : std::nullopt;
      if (!negative || (sign && *sign != *negative)) {
        sign.reset();
        break;
      }
      sign = negative;
    }
  }
  if (!ReplaceBySrcIfFloatCompatible(context, 1)) return false;
  SCInstOperand& src = inst->Operand(1);
  src.abs = !sign;
  src.neg = sign ? *sign == isMaximum : !isMaximum;
  return true;
}

// Whether the rule took the channel; `changed` says that the instruction became a move of its first source.
bool SimplifyMinMaxSameChannel(SCSimplifyContext& context, u32 channel, bool& changed) {
  SCInst* const inst = context.Inst();
  const u32 position = context.SrcPosition(1, channel);
  if (!context.SrcChannelsEqual(position, 1, 2) || !HaveSameModifiers(inst)) return false;
  if (!context.Has(Option::PresplitChannels) && !context.Has(Option::SplitIntoScalars)) {
    const std::optional<u32> bits = context.SrcConstant(1, position);
    if (!inst->HasExtraState() && !inst->HasSrcModifier(1) && bits) context.FoldedChannels().Set(channel, *bits);
    return true;
  }
  // A channel that cannot become a move is not split off for nothing. Where the split is refused, the other
  // channels may differ: the instruction is no move of its first source.
  if (!IsFloatCompatible(context, 1, channel)) return true;
  context.SplitInstForChannel(channel);
  if (inst->mask.Computed() != ChannelSet::Of(channel)) return false;
  changed = ReplaceBySrcIfFloatCompatible(context, 1);
  return changed;
}

// A constant against its own negation: the maximum is the one that is not negative, the minimum the other.
void SimplifyMinMaxOfNegationChannel(SCSimplifyContext& context, u32 channel, bool isMaximum) {
  const SCInst* const inst = context.Inst();
  const ValueNumber value = context.SrcValue(1, context.SrcPosition(1, channel));
  if (value == kNoValue || value != context.SrcValue(2, context.SrcPosition(2, channel))) return;
  const std::optional<u32> bits = context.SrcConstant(1, context.SrcPosition(1, channel));
  if (!AreNegationsOfEachOther(inst) || !bits || inst->HasExtraState()) return;
  const bool takesSecond = isMaximum ? i32(*bits) < 0 : i32(*bits) >= 1;
  const std::optional<u32> result =
      context.SrcConstant(takesSecond ? 2 : 1, context.SrcPosition(takesSecond ? 2 : 1, channel));
  if (result) context.FoldedChannels().Set(channel, *result);
}

}  // namespace

bool SimplifyMinMax(SCSimplifyContext& context) {
  const bool isMaximum = context.Inst()->Is(IrOp::FMaxLegacy);
  if (SimplifyMinMaxBySignClass(context, isMaximum) || SimplifyMinMaxSame(context) ||
      SimplifyMinMaxOfNegation(context, isMaximum)) {
    return true;
  }
  // Channels that read the same selectors compute the same: the rules above have answered for all of them.
  if (context.Inst()->ReadsOneComponentPerSource()) return false;
  const ChannelSet folded = context.FoldedChannels().known;
  for (const u32 channel : kAllChannels) {
    // A split leaves the instruction fewer channels than it started with.
    if (!context.Inst()->mask.Computed().Has(channel)) continue;
    if (!MayRewrite(context)) break;
    if (folded.Has(channel)) continue;
    bool changed = false;
    if (SimplifyMinMaxSameChannel(context, channel, changed)) {
      if (changed) return true;
      continue;
    }
    SimplifyMinMaxOfNegationChannel(context, channel, isMaximum);
  }
  return false;
}

}  // namespace qor::sc
