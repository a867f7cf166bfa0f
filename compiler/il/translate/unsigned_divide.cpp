// Unsigned division without a divide instruction: estimate 2^32 / d, correct the estimate once, multiply, and step the
// quotient up or down by one.
#include "compiler/il/translate/unsigned_divide.h"

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/machine/isa/integer_reciprocal.h"

namespace qor::sc {
namespace {

using enum IrOp;

class DivideBuilder {
 public:
  DivideBuilder(SCShaderUnit& unit, SCBlock* block, ChannelSet channels)
      : unit_(unit), block_(block), channels_(channels) {}

  SCIlSource Compute(IrOp op, std::initializer_list<SCIlSource> srcs) {
    SCIlSymbol* const result = unit_.NewTempSymbol();
    if (TargetInfoOf(op).Has(TargetOpFlag::ScalarLayout)) {
      for (const u32 channel : channels_) Emit(op, {result, ChannelMask::Of(channel)}, srcs);
    } else {
      Emit(op, {result, channels_}, srcs);
    }
    return result;
  }

  SCIlSource Choose(const SCIlSource& condition, const SCIlSource& ifSet, const SCIlSource& ifZero) {
    return Compute(Select, {condition, ifZero, ifSet});
  }

  void Emit(IrOp op, const SCIlDest& dst, std::initializer_list<SCIlSource> srcs) {
    unit_.AppendInst(NewIlInst(unit_, op, dst, srcs), block_);
  }

  SCIlSource Reciprocal(const SCIlSource& divisor) {
    const SCIlSource estimate = EstimateReciprocal(divisor);
    const SCIlSource low = Compute(UMul, {divisor, estimate});
    const SCIlSource isTooLarge = Compute(INe, {Compute(UMulHi, {divisor, estimate}), IntLiteral(0)});
    const SCIlSource error = Choose(isTooLarge, low, Compute(ISub, {IntLiteral(0), low}));
    const SCIlSource correction = Compute(UMulHi, {error, estimate});
    const SCIlSource lowered = Compute(ISub, {estimate, correction});
    return Choose(isTooLarge, lowered, Compute(IAdd, {estimate, correction}));
  }

 private:
  SCIlSource EstimateReciprocal(const SCIlSource& divisor) {
    if (!unit_.Compiler().IsOptionEnabled(Option::PreciseIntegerDivide)) return Compute(URcp, {divisor});
    const SCIlSource reciprocal = Compute(Rcp, {Compute(UToF, {divisor})});
    return Compute(FToU, {Compute(FMul, {reciprocal, FloatLiteral(kReciprocalScale)})});
  }

  SCShaderUnit& unit_;
  SCBlock* block_;
  ChannelSet channels_;
};

}  // namespace

void ExpandUnsignedDivide(SCShaderUnit& unit, SCBlock* block, const SCIlDest& dst, const SCIlSource& numerator,
                          const SCIlSource& divisor, DivideResult wanted) {
  DivideBuilder build(unit, block, dst.mask.Written());
  const SCIlSource quotient = build.Compute(UMulHi, {build.Reciprocal(divisor), numerator});
  const SCIlSource product = build.Compute(UMul, {quotient, divisor});
  const SCIlSource remainder = build.Compute(ISub, {numerator, product});
  const SCIlSource isNotTooLarge = build.Compute(UGe, {numerator, product});
  const SCIlSource isTooSmall = build.Compute(And, {isNotTooLarge, build.Compute(UGe, {remainder, divisor})});

  const bool isQuotient = wanted == DivideResult::Quotient;
  const SCIlSource estimate = isQuotient ? quotient : remainder;
  const SCIlSource step = isQuotient ? SCIlSource(IntLiteral(1)) : divisor;
  const SCIlSource raised = build.Compute(isQuotient ? IAdd : ISub, {estimate, step});
  const SCIlSource lowered = build.Compute(isQuotient ? ISub : IAdd, {estimate, step});
  const SCIlSource exact = build.Choose(isNotTooLarge, build.Choose(isTooSmall, raised, estimate), lowered);
  const SCIlSource result = build.Choose(build.Compute(INe, {divisor, IntLiteral(0)}), exact, IntLiteral(UINT32_MAX));

  // The simplifier does better if the divisor turns out to be a constant, and takes the third source if not.
  if (unit.Compiler().IsOptionEnabled(Option::SimplifyValues)) {
    build.Emit(isQuotient ? UDivByConstant : UModByConstant, dst, {numerator, divisor, result});
  } else {
    build.Emit(Mov, dst, {result});
  }
}

}  // namespace qor::sc
