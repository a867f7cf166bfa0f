// The identities of the opcodes.
//
// A rule looks at one channel of an instruction and names a simpler form that computes the same there. It changes
// nothing: the instruction takes the form if all its channels agree on it, and is split if they do not.
#pragma once

#include "compiler/middle/numbering/simplify_context.h"

namespace qor::sc {

// A source of the simpler form: one of the instruction's own, under further modifiers, or a constant.
struct Term {
  static constexpr Term Src(u32 k) { return {.k = k}; }
  static constexpr Term Constant(u32 bits) { return {.bits = bits}; }
  constexpr Term Absolute() const { return {.k = k, .abs = true}; }
  constexpr Term NegatedIf(bool condition) const { return {.k = k, .abs = abs, .neg = neg != condition}; }
  constexpr bool IsConstant() const { return k == 0; }

  u32 k = 0;
  bool abs = false;
  bool neg = false;
  u32 bits = 0;
};

// The instruction's result modifiers apply to it as before.
struct SimplerForm {
  static constexpr SimplerForm Move(Term term, i32 scale = 0) { return {IrOp::Mov, {term}, scale}; }
  static constexpr SimplerForm Src(u32 k) { return Move(Term::Src(k)); }
  static constexpr SimplerForm Constant(u32 bits) { return Move(Term::Constant(bits)); }
  static constexpr SimplerForm Binary(IrOp op, Term a, Term b) { return {op, {a, b}}; }
  constexpr SimplerForm DecidedByClasses(bool decided) const {
    SimplerForm form = *this;
    form.byComputedClasses = decided;
    return form;
  }

  IrOp op;
  std::array<Term, 2> terms;
  i32 scale = 0;                   // Added to the output scale.
  bool byComputedClasses = false;  // Chosen by the sign classes of a computed value.
};

using MaybeSimpler = std::optional<SimplerForm>;

// One channel of an instruction.
class ChannelView {
 public:
  ChannelView(const SCSimplifyContext& context, u32 channel) : context(context), channel(channel) {}

  const SCInst* Inst() const { return context.Inst(); }
  std::optional<u32> Constant(u32 k) const { return context.SrcConstant(k, context.SrcPosition(k, channel)); }
  // Modifiers included.
  bool AreEqual(u32 a, u32 b) const { return context.SrcChannelsEqual(channel, a, b); }
  bool AreOpposite(u32 a, u32 b) const {
    const ValueNumber value = context.SrcValue(a, channel);
    return value > 0 && value == context.SrcValue(b, channel) && Inst()->GetSrcAbs(a) == Inst()->GetSrcAbs(b) &&
           Inst()->GetSrcNeg(a) != Inst()->GetSrcNeg(b);
  }

  const SCSimplifyContext& context;
  const u32 channel;
};

using Rule = MaybeSimpler(const ChannelView& view);

// for (const auto [k, other] : kEitherSrc)
inline constexpr std::pair<u32, u32> kEitherSrc[] = {{1, 2}, {2, 1}};

Rule SimplifyFloatAdd, SimplifyFloatMul, SimplifyFloatMad;
Rule SimplifyCompareSet, SimplifySelect;
Rule SimplifyAnd, SimplifyWithZeroSrc, SimplifyShift, SimplifyIntegerMul, SimplifyUDiv, SimplifyUMod;

// The float maximum and minimum, by the sign classes of their sources, by equal and by opposite sources, and channel by
// channel where the sources are equal. Whether the instruction changed.
bool SimplifyMinMax(SCSimplifyContext& context);

// Drops the negations of two factors, which cancel.
void CancelDoubleNegation(SCInst* inst);

// Replaces a division or remainder that computes one channel by multiplies and shifts. The divisor is no power of two.
void ExpandDivisionByConstant(SCSimplifyContext& context, u32 divisor);

}  // namespace qor::sc
