// Division by a constant as a multiplication by its scaled inverse, after Granlund and Montgomery, on either ALU.
#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/lower/integer_division.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// n / d = (n * multiplier) >> (32 + shift)
struct Inverse {
  u64 multiplier;  // Of up to 33 bits.
  u32 shift;
};

// The smallest that is exact for every dividend with `spareBits` leading zeros.
Inverse ChooseInverse(u32 d, u32 spareBits) {
  constexpr u64 kWord = u64{1} << 32;
  u32 shift = Log2Ceil(d);
  const u64 excess = ((u64{1} << shift) - d) * kWord;
  u64 lowest = excess / d + kWord;
  u64 highest = (excess + (u64{1} << (shift + spareBits))) / d + kWord;
  for (; lowest / 2 < highest / 2 && shift > 0; --shift) {
    lowest /= 2;
    highest /= 2;
  }
  return {highest, shift};
}

class ConstantDivider {
 public:
  explicit ConstantDivider(SCMachineInst& inst)
      : b_(MachineBuilder::Before(&inst)), isa_(inst.Compiler().Isa()), isScalar_(inst.IsSalu()) {}

  SCMachineInst* Quotient(const MachineSrc& n, u32 d) {
    if (d == 0) return Constant(UINT32_MAX);
    if (std::has_single_bit(d)) return ShiftRight(n, Log2(d));
    const Inverse inverse = ChooseInverse(d, 0);
    if (inverse.multiplier <= UINT32_MAX) return MultiplyByInverse(n, inverse);

    // Taking out the factors of two frees the bit that the multiplier lacks.
    if (const u32 twos = std::countr_zero(d); twos != 0) {
      return MultiplyByInverse(ShiftRight(n, twos), ChooseInverse(d >> twos, twos));
    }
    // The 33rd bit adds n itself: (n + t) / 2 = (n - t) / 2 + t, which cannot overflow.
    auto* const t = MultiplyHigh(n, Low32(inverse.multiplier));
    auto* const halfGap = ShiftRight(Subtract(n, t), 1);
    return ShiftRight(Add(halfGap, t), inverse.shift - 1);
  }

  SCMachineInst* Remainder(const MachineSrc& n, u32 d) {
    if (d <= 1) return Constant(d == 0 ? UINT32_MAX : 0);
    if (std::has_single_bit(d)) return b_.Emit(isScalar_ ? SAndB32 : VAndB32, n, d - 1);
    return Subtract(n, b_.Emit(isScalar_ ? SMulI32 : VMulLoU32, Quotient(n, d), d));
  }

 private:
  SCMachineInst* Constant(u32 value) { return b_.Emit(isScalar_ ? SMovB32 : VMovB32, value); }
  SCMachineInst* Add(MachineSrc x, MachineSrc y) { return b_.Emit(isScalar_ ? SAddU32 : VAddU32, x, y); }
  SCMachineInst* Subtract(MachineSrc x, MachineSrc y) { return b_.Emit(isScalar_ ? SSubU32 : VSubCoU32, x, y); }
  SCMachineInst* ShiftRight(MachineSrc x, u32 count) {
    return isScalar_ ? b_.Emit(SLshrB32, x, count) : b_.Emit(VLshrrevB32, count, x);
  }

  SCMachineInst* MultiplyByInverse(const MachineSrc& n, Inverse inverse) {
    SCMachineInst* const product = MultiplyHigh(n, Low32(inverse.multiplier));
    return inverse.shift == 0 ? product : ShiftRight(product, inverse.shift);
  }

  SCMachineInst* MultiplyHigh(const MachineSrc& x, u32 factor) {
    const MachineOp opcode = isScalar_ ? SMulHiU32 : VMulHiU32;
    return isa_.HasOpcode(opcode) ? b_.Emit(opcode, x, factor) : MultiplyHighInHalves(x, factor);
  }

  MachineSrc ScalarProduct(SCMachineInst* x, u32 factor) {
    if (factor <= 1) return factor == 0 ? MachineSrc(0) : MachineSrc(x);
    return std::has_single_bit(factor) ? b_.Emit(SLshlB32, x, Log2(factor)) : b_.Emit(SMulI32, x, factor);
  }

  // Long multiplication in base 2^16. The middle column would overflow, so it leaves out the top bit of both halves of
  // the factor, whose terms come in later: (s + 2^15 t) >> 16 = ((s >> 15) + t) >> 1.
  SCMachineInst* MultiplyHighInHalves(const MachineSrc& x, u32 factor) {
    constexpr u32 kLowHalfField = 16 << 16, kTopBit = 0x8000;
    const u32 factorLow = u16(factor), factorHigh = factor >> 16;
    auto* const low = b_.Emit(SBfeU32, x, b_.Emit(SMovB32, kLowHalfField));
    auto* const high = ShiftRight(x, 16);
    const MachineSrc lowByLow = ScalarProduct(low, factorLow);
    const MachineSrc lowByHigh = ScalarProduct(low, factorHigh & ~kTopBit);
    const MachineSrc highByLow = ScalarProduct(high, factorLow & ~kTopBit);
    const MachineSrc highByHigh = ScalarProduct(high, factorHigh);
    auto* const crossTerms = Add(lowByHigh, highByLow);
    SCMachineInst* middle = Add(ShiftRight(lowByLow, 16), crossTerms);

    if (((factorLow | factorHigh) & kTopBit) == 0) return Add(ShiftRight(middle, 16), highByHigh);
    middle = ShiftRight(middle, 15);
    if (factorLow & kTopBit) middle = Add(middle, high);
    if (factorHigh & kTopBit) middle = Add(middle, low);
    return Add(ShiftRight(middle, 1), highByHigh);
  }

  MachineBuilder b_;
  const SCIsaGeneration& isa_;
  const bool isScalar_;
};

}  // namespace

SCMachineInst* EmitDivisionByConstant(SCMachineInst& inst, u32 divisor, DivisionResult result) {
  ConstantDivider divider(inst);
  const MachineSrc n = Src(&inst, 0);
  return result == DivisionResult::Quotient ? divider.Quotient(n, divisor) : divider.Remainder(n, divisor);
}

}  // namespace qor::sc
