// Unsigned division by a constant as a multiplication by its reciprocal, after Granlund and Montgomery.
#include "compiler/middle/simplify/rules/rules.h"

namespace qor::sc {
namespace {

constexpr u32 kWordBits = 32;

// x / d == x * multiplier >> (32 + shift). The multiplier can have 33 bits.
struct Reciprocal {
  u64 multiplier;
  u32 shift;
};

// The smallest one that serves for dividends of so many bits.
Reciprocal ChooseMultiplier(u32 divisor, u32 precision) {
  u32 shift = u32(std::bit_width(divisor - 1));
  // 2^(32 + shift) == (2^shift - d) * 2^32 + d * 2^32, and only the first term has to fit in 64 bits.
  const u64 excess = ((u64{1} << shift) - divisor) << kWordBits;
  u64 low = (u64{1} << kWordBits) + excess / divisor;
  u64 high = (u64{1} << kWordBits) + (excess + (u64{1} << (shift + kWordBits - precision))) / divisor;
  for (; shift > 0 && low / 2 < high / 2; --shift) {
    low /= 2;
    high /= 2;
  }
  return {high, shift};
}

class DivisionBuilder {
 public:
  explicit DivisionBuilder(SCSimplifyContext& context)
      : context_(context), channel_(context.Inst()->mask.Computed().First()), x_(context.SrcChannel(1, channel_)) {}

  SCInstOperand Quotient(u32 divisor) {
    Reciprocal reciprocal = ChooseMultiplier(divisor, kWordBits);
    SCInstOperand dividend = x_;
    if (reciprocal.multiplier > UINT32_MAX) {
      const u32 zeros = u32(std::countr_zero(divisor));
      if (zeros == 0) return QuotientByWideMultiplier(reciprocal);
      // x / (d * 2^n) == (x >> n) / d, and the narrower dividend gets by with 32 bits.
      reciprocal = ChooseMultiplier(divisor >> zeros, kWordBits - zeros);
      dividend = Compute(IrOp::UShr, x_, zeros);
    }
    return Compute(IrOp::UShr, Compute(IrOp::UMulHi, dividend, Low32(reciprocal.multiplier)), reciprocal.shift);
  }

  // x % d == x - x / d * d
  SCInstOperand Remainder(u32 divisor) {
    return Compute(IrOp::ISub, x_, Compute(IrOp::UMul, Quotient(divisor), divisor));
  }

 private:
  // The top bit of the multiplier adds x to the product t, and (x + t) / 2 == (x - t) / 2 + t does not overflow.
  SCInstOperand QuotientByWideMultiplier(Reciprocal reciprocal) {
    const SCInstOperand t = Compute(IrOp::UMulHi, x_, Low32(reciprocal.multiplier));
    const SCInstOperand half = Compute(IrOp::UShr, Compute(IrOp::ISub, x_, t), 1);
    return Compute(IrOp::UShr, Compute(IrOp::IAdd, half, t), reciprocal.shift - 1);
  }

  SCInstOperand Compute(IrOp op, SCInstOperand a, SCInstOperand b) { return context_.Compute(op, channel_, {a, b}); }
  SCInstOperand Compute(IrOp op, SCInstOperand a, u32 b) { return Compute(op, a, context_.Literal(IntLiteral(b))); }

  SCSimplifyContext& context_;
  u32 channel_;
  SCInstOperand x_;
};

}  // namespace

void ExpandDivisionByConstant(SCSimplifyContext& context, u32 divisor) {
  DivisionBuilder builder(context);
  const bool isQuotient = context.Inst()->Is(IrOp::UDivByConstant);
  context.ReplaceWith(IrOp::Mov, {isQuotient ? builder.Quotient(divisor) : builder.Remainder(divisor)});
}

}  // namespace qor::sc
