// Unsigned division without a divide instruction: estimate 2^32 / d, correct the estimate once, multiply, and step the
// quotient up or down by one.
#include "compiler/il/translate/unsigned_divide.h"

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/machine/isa/integer_reciprocal.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Every temporary gets all four channels, whatever the destination keeps: only the last instruction is masked.
class DivideBuilder {
 public:
  DivideBuilder(SCShaderUnit& unit, SCBlock* block)
      : unit_(unit), block_(block), comparesToMask_(!unit.Compiler().UsesClassicTarget()) {}

  SCIlSource Compute(IrOp op, std::initializer_list<SCIlSource> srcs) {
    SCIlSymbol* const result = unit_.NewTempSymbol();
    Emit(op, {result, kAllChannels}, srcs);
    return result;
  }

  // One instruction for each channel, each reading its sources at that channel.
  SCIlSource ComputeEachChannel(IrOp op, std::initializer_list<SCIlSource> srcs) {
    SCIlSymbol* const result = unit_.NewTempSymbol();
    std::array<SCIlSource, 2> read;
    assert(srcs.size() <= read.size());
    for (const u32 channel : kAllChannels) {
      std::ranges::transform(srcs, read.begin(), [&](const SCIlSource& src) { return src.Channel(channel); });
      Emit(op, {result, ChannelMask::Of(channel)}, std::span(read.data(), srcs.size()));
    }
    return result;
  }

  SCIlSource Choose(const SCIlSource& condition, const SCIlSource& ifSet, const SCIlSource& ifZero) {
    return Compute(Select, {condition, ifZero, ifSet});
  }

  // The scalar/vector chips select on a mask of all ones; the earlier ones on any value that is not zero.
  SCIlSource IsNonZero(const SCIlSource& value) {
    return comparesToMask_ ? Compute(INe, {value, IntLiteral(0)}) : value;
  }

  void Emit(IrOp op, const SCIlDest& dst, std::span<const SCIlSource> srcs) {
    unit_.AppendInst(NewIlInst(unit_, op, dst, srcs), block_);
  }
  void Emit(IrOp op, const SCIlDest& dst, std::initializer_list<SCIlSource> srcs) {
    Emit(op, dst, std::span<const SCIlSource>(srcs.begin(), srcs.size()));
  }

  // d * r - 2^32 is the error of the estimate r; its high product with r is the correction.
  SCIlSource Reciprocal(const SCIlSource& divisor) {
    const SCIlSource estimate = EstimateReciprocal(divisor);
    const SCIlSource low = ComputeEachChannel(UMul, {divisor, estimate});
    const SCIlSource high = ComputeEachChannel(UMulHi, {divisor, estimate});
    const SCIlSource negated = Compute(ISub, {IntLiteral(0), low});
    const SCIlSource isTooLarge = IsNonZero(high);
    const SCIlSource error = Choose(isTooLarge, low, negated);
    const SCIlSource correction = ComputeEachChannel(UMulHi, {error, estimate});
    const SCIlSource lowered = Compute(ISub, {estimate, correction});
    const SCIlSource raised = Compute(IAdd, {estimate, correction});
    return Choose(isTooLarge, lowered, raised);
  }

 private:
  SCIlSource EstimateReciprocal(const SCIlSource& divisor) {
    if (!unit_.Compiler().IsOptionEnabled(Option::PreciseIntegerDivide)) return ComputeEachChannel(URcp, {divisor});
    const SCIlSource reciprocal = ComputeEachChannel(Rcp, {ComputeEachChannel(UToF, {divisor})});
    return ComputeEachChannel(FToU, {Compute(FMul, {reciprocal, FloatLiteral(kReciprocalScale)})});
  }

  SCShaderUnit& unit_;
  SCBlock* block_;
  bool comparesToMask_;
};

}  // namespace

void ExpandUnsignedDivide(SCShaderUnit& unit, SCBlock* block, const SCIlDest& dst, const SCIlSource& numerator,
                          const SCIlSource& divisor, DivideResult wanted) {
  DivideBuilder build(unit, block);
  const SCIlSource reciprocal = build.Reciprocal(divisor);
  const SCIlSource quotient = build.ComputeEachChannel(UMulHi, {reciprocal, numerator});
  const SCIlSource product = build.ComputeEachChannel(UMul, {quotient, divisor});
  const SCIlSource remainder = build.Compute(ISub, {numerator, product});
  const SCIlSource isNotTooLarge = build.Compute(UGe, {numerator, product});

  // The estimate is at most one away: one step up where the remainder reaches the divisor, one down where the
  // product passed the numerator.
  SCIlSource exact;
  const bool isQuotient = wanted == DivideResult::Quotient;
  if (isQuotient) {
    const SCIlSource raised = build.Compute(IAdd, {quotient, IntLiteral(1)});
    const SCIlSource isTooSmall = build.Compute(And, {isNotTooLarge, build.Compute(UGe, {remainder, divisor})});
    const SCIlSource stepped = build.Choose(isTooSmall, raised, quotient);
    const SCIlSource lowered = build.Compute(IAdd, {quotient, IntLiteral(UINT32_MAX)});
    exact = build.Choose(isNotTooLarge, stepped, lowered);
  } else {
    const SCIlSource lowered = build.Compute(ISub, {remainder, divisor});
    const SCIlSource isTooLarge = build.Compute(And, {build.Compute(UGe, {remainder, divisor}), isNotTooLarge});
    const SCIlSource stepped = build.Choose(isTooLarge, lowered, remainder);
    const SCIlSource raised = build.Compute(IAdd, {stepped, divisor});
    exact = build.Choose(isNotTooLarge, stepped, raised);
  }
  const SCIlSource result = build.Choose(build.IsNonZero(divisor), exact, IntLiteral(UINT32_MAX));

  // The simplifier does better if the divisor turns out to be a constant, and takes the third source if not.
  const SCIlSource numeratorCopy = build.Compute(Mov, {numerator});
  if (unit.Compiler().IsOptionEnabled(Option::SimplifyValues)) {
    const SCIlSource divisorCopy = build.Compute(Mov, {divisor});
    build.Emit(isQuotient ? UDivByConstant : UModByConstant, dst, {numeratorCopy, divisorCopy, result});
  } else {
    build.Emit(Mov, dst, {result});
  }
}

}  // namespace qor::sc
