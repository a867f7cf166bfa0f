// 64-bit division and remainder, which no generation has, on pairs of 32-bit vector registers.
//
// A float estimate of 2^64 / d is refined by two Newton steps in integers, r += r * (-d * r) / 2^64, which leaves the
// quotient q = n * r / 2^64 short by at most two: each correction, in a branch of its own, takes d once more from
// the remainder n - q d while that is still at least d. A divisor of 1, for which the estimate overflows, gets a
// branch of its own too, and a divisor of 0 gives all ones (INT64_MAX for the core of a signed division).
#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/lower/integer_division.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

constexpr u32 kAllOnes = UINT32_MAX, kIntMaxHigh = 0x7FFFFFFF, kIntMinHigh = 0x80000000;
constexpr u32 kTwoTo32 = 0x4F800000, kMinusTwoTo32 = 0xCF800000, kTwoToMinus32 = 0x2F800000;
constexpr u32 kJustBelowTwoTo64 = 0x5F7FFFFC;

// A 64-bit value as two dwords.
struct Wide {
  MachineSrc lo, hi;
};

Wide Halves(const MachineSrc& value) { return {Lo(value), Hi(value)}; }
Wide Halves(const SCMachineInst* low, const SCMachineInst* high) { return {low, high}; }

// n - q d, and what taking d from it once more needs: the high difference before the low borrow, and that borrow,
// which is the carry of `low`.
struct Difference {
  SCMachineInst* low;
  SCMachineInst* highBeforeBorrow;
  SCMachineInst* high;
};

// --- Arithmetic on pairs ---

class WideArithmetic {
 public:
  explicit WideArithmetic(MachineBuilder b) : b(b) {}

  // About 2^64 / d, from below.
  Wide EstimateReciprocal(const Wide& d, const SCCompiler& compiler) {
    auto* const low = b.Emit(VCvtF32U32, d.lo);
    auto* const high = b.Emit(VCvtF32U32, d.hi);
    auto* const asFloat = b.Emit(VMadmkF32, high, Float(kTwoTo32), low);
    const MachineOp rcp = compiler.IsOptionEnabled(Option::DivideRaisesException) ? VRcpIflagF32 : VRcpF32;
    auto* const reciprocal = b.Emit(rcp, asFloat);
    auto* const scaled = b.Emit(VMulF32, reciprocal, Float(kJustBelowTwoTo64));
    auto* const highPart = b.Emit(VTruncF32, b.Emit(VMulF32, scaled, Float(kTwoToMinus32)));
    auto* const lowPart = b.Emit(VMadmkF32, highPart, Float(kMinusTwoTo32), scaled);
    auto* const estimateLow = b.Emit(VCvtU32F32, lowPart);
    return Halves(estimateLow, b.Emit(VCvtU32F32, highPart));
  }

  // x y mod 2^64
  Wide MultiplyLow(const Wide& x, const Wide& y) {
    auto* const lowByHigh = b.Emit(VMulLoU32, x.lo, y.hi);
    auto* const highByLow = b.Emit(VMulLoU32, x.hi, y.lo);
    auto* const crossTerms = b.Emit(VAddU32, lowByHigh, highByLow);
    auto* const carry = b.Emit(VMulHiU32, x.lo, y.lo);
    auto* const high = b.Emit(VAddU32, crossTerms, carry);
    return Halves(b.Emit(VMulLoU32, x.lo, y.lo), high);
  }

  // x y / 2^64, column by column; the carries out of a column are counted as integers.
  Wide MultiplyHigh(const Wide& x, const Wide& y) {
    auto* const lowColumn = b.Emit(VMulHiU32, x.lo, y.lo);
    auto* const first = b.EmitWithCarry(VAddCoU32, lowColumn, b.Emit(VMulLoU32, x.hi, y.lo));
    auto* const firstCarry = b.Emit(VCndmaskB32, Carry(first), 0, 1);
    auto* const second = b.EmitWithCarry(VAddCoU32, first, b.Emit(VMulLoU32, x.lo, y.hi));
    auto* const carries = b.Emit(VAddcCoU32, firstCarry, 0, Carry(second));
    auto* const third = b.EmitWithCarry(VAddCoU32, carries, b.Emit(VMulHiU32, x.hi, y.lo));
    auto* const thirdCarry = b.Emit(VCndmaskB32, Carry(third), 0, 1);
    auto* const fourth = b.EmitWithCarry(VAddCoU32, third, b.Emit(VMulHiU32, x.lo, y.hi));
    auto* const highCarries = b.Emit(VAddcCoU32, thirdCarry, 0, Carry(fourth));
    auto* const low = b.EmitWithCarry(VAddCoU32, fourth, b.Emit(VMulLoU32, x.hi, y.hi));
    auto* const highProduct = b.Emit(VMulHiU32, x.hi, y.hi);
    return Halves(low, b.Emit(VAddcCoU32, highCarries, highProduct, Carry(low)));
  }

  // x + y, whose high dword is also given without the carry of the low one, for a second sum to add it to.
  struct Sum {
    SCMachineInst* low;
    SCMachineInst* high;
    SCMachineInst* highWithoutCarry;
  };
  Sum Add(const Wide& x, const Wide& y) {
    auto* const low = b.EmitWithCarry(VAddCoU32, x.lo, y.lo);
    auto* const highWithoutCarry = b.Emit(VAddU32, x.hi, y.hi);
    return {low, b.Emit(VAddcCoU32, x.hi, y.hi, Carry(low)), highWithoutCarry};
  }

  // x + y where x is an earlier sum that still lacks the carry of its low dword.
  Wide AddToSum(const Sum& x, const Wide& y) {
    auto* const low = b.EmitWithCarry(VAddCoU32, x.low, y.lo);
    auto* const high = b.Emit(VAddcCoU32, x.highWithoutCarry, y.hi, Carry(x.low));
    return Halves(low, b.Emit(VAddcCoU32, high, 0, Carry(low)));
  }

  Wide Negate(const Wide& x) {
    auto* const low = b.EmitWithCarry(VSubCoU32, 0, x.lo);
    return Halves(low, b.Emit(VSubbCoU32, 0, x.hi, Carry(low)));
  }

  Wide Increment(const Wide& x) {
    auto* const low = b.EmitWithCarry(VAddCoU32, x.lo, 1);
    return Halves(low, b.Emit(VAddcCoU32, x.hi, 0, Carry(low)));
  }

  Wide Copy(const Wide& x) {
    auto* const low = b.Emit(VMovB32, x.lo);
    return Halves(low, b.Emit(VMovB32, x.hi));
  }

  // The low 64 bits of q d taken from n.
  Difference Subtract(const Wide& n, const Wide& product) {
    auto* const low = b.EmitWithCarry(VSubCoU32, n.lo, product.lo);
    auto* const highBeforeBorrow = b.Emit(VSubCoU32, n.hi, product.hi);
    return {low, highBeforeBorrow, b.Emit(VSubbCoU32, n.hi, product.hi, Carry(low))};
  }

  Difference SubtractAgain(const Difference& s, const Wide& d) {
    auto* const low = b.EmitWithCarry(VSubCoU32, s.low, d.lo);
    auto* const highBeforeBorrow = b.Emit(VSubbCoU32, s.highBeforeBorrow, d.hi, Carry(s.low));
    return {low, highBeforeBorrow, b.Emit(VSubbCoU32, highBeforeBorrow, 0, Carry(low))};
  }

  // All ones where the difference is at least d, else 0.
  SCMachineInst* IsAtLeast(const Difference& s, const Wide& d) {
    auto* const lowIsAtLeast = b.Compare(VCmpU32, Cond::Ge, s.low, d.lo);
    auto* const highIsAtLeast = b.Compare(VCmpU32, Cond::Ge, s.high, d.hi);
    auto* const highsAreEqual = b.Compare(VCmpI32, Cond::Eq, s.high, d.hi);
    auto* const byHigh = b.Emit(VCndmaskB32, highIsAtLeast, 0, kAllOnes);
    auto* const byLow = b.Emit(VCndmaskB32, lowIsAtLeast, 0, kAllOnes);
    return b.Emit(VCndmaskB32, highsAreEqual, byHigh, byLow);
  }

  MachineBuilder b;

 private:
  static MachineSrc Float(u32 bits) { return MachineSrc(std::bit_cast<float>(bits)); }
};

// The estimate of the quotient and the remainder that it leaves.
struct FirstQuotient {
  Wide quotient;
  Difference remainder;
  SCMachineInst* remainderIsAtLeastD;
};

FirstQuotient EmitFirstQuotient(WideArithmetic& w, const Wide& n, const Wide& d, const SCCompiler& compiler) {
  const Wide estimate = w.EstimateReciprocal(d, compiler);
  const Wide negatedD = w.Negate(d);
  const Wide firstError = w.MultiplyLow(negatedD, estimate);
  const WideArithmetic::Sum refined = w.Add(estimate, w.MultiplyHigh(estimate, firstError));
  const Wide refinedPair = Halves(refined.low, refined.high);
  const Wide secondError = w.MultiplyLow(negatedD, refinedPair);
  const Wide reciprocal = w.AddToSum(refined, w.MultiplyHigh(refinedPair, secondError));
  const Wide quotient = w.MultiplyHigh(w.Copy(n), reciprocal);
  const Difference remainder = w.Subtract(n, w.MultiplyLow(w.Copy(d), quotient));
  return {quotient, remainder, w.IsAtLeast(remainder, d)};
}

// --- Branches ---

// A scalar division branches for the whole wave, a vector one for each lane.
class Brancher {
 public:
  explicit Brancher(bool isScalar) : isScalar_(isScalar) {}

  // The code emitted before `cursor` from now on runs where x != y.
  const SCIfRegion* EnterIfNotEqual(SCMachineInst& cursor, MachineOp compare, const MachineSrc& x,
                                    const MachineSrc& y) const {
    const SCIfRegion* const region = MoveIntoNewIf(cursor, IfArm::Then);
    MachineBuilder b = MachineBuilder::AtEnd(region->header);
    if (isScalar_) {
      KeepBranch(b.Compare(compare == VCmpI64 ? IfWvI64 : IfWvU32, Cond::Ne, x, y));
    } else {
      KeepBranch(b.Emit(IfThBit1, b.Compare(compare, Cond::Ne, x, y)));
    }
    return region;
  }

 private:
  const bool isScalar_;
};

Wide JoinAfter(const SCIfRegion* region, const Wide& ifTaken, const Wide& otherwise) {
  SCMachineInst* const low = EmitJoinPhi(region, ifTaken.lo, otherwise.lo);
  return Halves(low, EmitJoinPhi(region, ifTaken.hi, otherwise.hi));
}

// The value of a zero divisor, in the high dword.
u32 ZeroDivisorHigh(const SCMachineInst& inst) { return IsSignedCore(inst) ? kIntMaxHigh : kAllOnes; }

// The result takes over that of `inst`, which leaves the arm it was emitted in for the start of the block after the
// outermost join: the joins hold only their phis. A scalar division reads the result from the first lane.
void FinishAfter(const SCIfRegion* outermost, SCMachineInst& inst, Wide result) {
  inst.Unlink();
  outermost->exit->succs[0]->Prepend(&inst);
  MachineBuilder b = MachineBuilder::Before(&inst);
  if (inst.IsSalu()) {
    auto* const low = b.Emit(VReadfirstlaneB32, result.lo);
    result = Halves(low, b.Emit(VReadfirstlaneB32, result.hi));
  }
  ReplaceWithHalves(b, inst, result.lo.Operand().def, result.hi.Operand().def);
}

// --- Unsigned ---

void ExpandQuotientU64(SCMachineInst& inst) {
  const Wide n = Halves(Src(&inst, 0)), d = Halves(Src(&inst, 1));
  const MachineSrc wideD = Src(&inst, 1);
  const Brancher branch(inst.IsSalu());
  const SCIfRegion* const notOne = branch.EnterIfNotEqual(inst, VCmpI64, u64{1}, wideD);
  WideArithmetic w(MachineBuilder::Before(&inst));
  const FirstQuotient first = EmitFirstQuotient(w, n, d, inst.Compiler());

  const SCIfRegion* const firstCorrection = branch.EnterIfNotEqual(inst, VCmpU32, 0, first.remainderIsAtLeastD);
  w.b = MachineBuilder::Before(&inst);
  const Difference second = w.SubtractAgain(first.remainder, d);
  const Wide plusOne = w.Increment(first.quotient);
  auto* const secondIsAtLeastD = w.IsAtLeast(second, d);

  const SCIfRegion* const secondCorrection = branch.EnterIfNotEqual(inst, VCmpU32, 0, secondIsAtLeastD);
  w.b = MachineBuilder::Before(&inst);
  const Wide plusTwo = w.Increment(plusOne);

  const Wide corrected = JoinAfter(secondCorrection, plusTwo, plusOne);
  const Wide quotient = JoinAfter(firstCorrection, corrected, first.quotient);
  MachineBuilder b = MachineBuilder::AtEnd(firstCorrection->exit);
  auto* const isDivisorNonZero = b.Compare(VCmpI64, Cond::Ne, u64{0}, wideD);
  auto* const low = b.Emit(VCndmaskB32, isDivisorNonZero, kAllOnes, quotient.lo);
  auto* const high = b.Emit(VCndmaskB32, isDivisorNonZero, ZeroDivisorHigh(inst), quotient.hi);
  FinishAfter(notOne, inst, JoinAfter(notOne, Halves(low, high), n));
}

// A divisor of 0 or 1 is decided first, in the lanes that have it.
void ExpandRemainderU64(SCMachineInst& inst) {
  const Wide n = Halves(Src(&inst, 0)), d = Halves(Src(&inst, 1));
  const SCIfRegion* const nonZero = MoveIntoNewIf(inst, IfArm::Then);
  MachineBuilder b = MachineBuilder::AtEnd(nonZero->header);
  auto* const lowIsNotOne = b.Compare(VCmpI32, Cond::Ne, 1, d.lo);
  auto* const highIsNonZero = b.Compare(VCmpI32, Cond::Ne, 0, d.hi);
  auto* const lowIsNonZero = b.Compare(VCmpI32, Cond::Ne, 0, d.lo);
  KeepBranch(b.Emit(IfThBit1, b.EmitMask(SOrB64, highIsNonZero, lowIsNonZero)));

  b = MachineBuilder::Before(&inst);
  auto* const isNotOne = b.EmitMask(SOrB64, highIsNonZero, lowIsNotOne);
  const SCIfRegion* const notOne = MoveIntoNewIf(inst, IfArm::Then);
  KeepBranch(MachineBuilder::AtEnd(notOne->header).Emit(IfThBit1, isNotOne));

  WideArithmetic w(MachineBuilder::Before(&inst));
  const FirstQuotient first = EmitFirstQuotient(w, n, d, inst.Compiler());
  const Brancher branch(/*isScalar=*/false);
  const SCIfRegion* const firstCorrection = branch.EnterIfNotEqual(inst, VCmpU32, 0, first.remainderIsAtLeastD);
  w.b = MachineBuilder::Before(&inst);
  const Difference second = w.SubtractAgain(first.remainder, d);
  auto* const secondIsAtLeastD = w.IsAtLeast(second, d);
  const SCIfRegion* const secondCorrection = branch.EnterIfNotEqual(inst, VCmpU32, 0, secondIsAtLeastD);
  w.b = MachineBuilder::Before(&inst);
  const Difference third = w.SubtractAgain(second, d);

  const Wide corrected = JoinAfter(secondCorrection, Halves(third.low, third.high), Halves(second.low, second.high));
  const Wide remainder = JoinAfter(firstCorrection, corrected, Halves(first.remainder.low, first.remainder.high));

  b = MachineBuilder::AtEnd(notOne->header->GetElseSucc());
  auto* const zeroLow = b.Emit(VMovB32, 0);
  const Wide byOne = Halves(zeroLow, b.Emit(VMovB32, 0));
  const Wide byNonZero = JoinAfter(notOne, remainder, byOne);

  b = MachineBuilder::AtEnd(nonZero->header->GetElseSucc());
  auto* const onesLow = b.Emit(VMovB32, kAllOnes);
  const Wide byZero = Halves(onesLow, b.Emit(VMovB32, ZeroDivisorHigh(inst)));
  FinishAfter(nonZero, inst, JoinAfter(nonZero, byNonZero, byZero));
}

// --- Signed: the unsigned division of the absolute values ---

// The magnitude takes the origin of the division that reads it.
SCMachineInst* EmitAbs(MachineBuilder& b, const MachineSrc& x, const MachineOrigin& origin) {
  WideArithmetic w(b);
  const Wide negated = w.Negate(Halves(x));
  auto* const isNegative = b.Compare(VCmpI64, Cond::Lt, x, u64{0});
  auto* const low = b.Emit(VCndmaskB32, isNegative, Lo(x), negated.lo);
  auto* const high = b.Emit(VCndmaskB32, isNegative, Hi(x), negated.hi);
  SCMachineInst* const magnitude = b.Emit(Merge, low, high);
  magnitude->origin = origin;
  return magnitude;
}

// The core's sign follows that of n for a remainder and of n ^ d for a quotient. A zero divisor gives the core
// INT64_MAX, and its negation a low dword of 0: INT64_MIN.
void ExpandSigned64(SCMachineInst& inst, DivisionResult result) {
  const bool wantsQuotient = result == DivisionResult::Quotient;
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc n = Src(&inst, 0), d = Src(&inst, 1);
  auto* const absN = EmitAbs(b, n, inst.origin);
  auto* const absD = EmitAbs(b, d, inst.origin);
  auto* const core = b.EmitTo(MachineReg::NewVgpr(8), wantsQuotient ? VDivI64 : VModI64, absN, absD);
  const MachineSrc sign = wantsQuotient ? MachineSrc(b.Emit(VXorB32, Hi(n), Hi(d))) : Hi(n);
  auto* const isNegative = b.Compare(VCmpI32, Cond::Lt, sign, 0);
  auto* const isDivisorZero = b.Compare(VCmpI64, Cond::Eq, d, u64{0});
  WideArithmetic w(b);
  const Wide negated = w.Negate(Halves(core));
  auto* const negatedLow = b.Emit(VCndmaskB32, isDivisorZero, negated.lo, 0);
  auto* const low = b.Emit(VCndmaskB32, isNegative, Lo(core), negatedLow);
  auto* const high = b.Emit(VCndmaskB32, isNegative, Hi(core), negated.hi);
  Wide value = Halves(low, high);
  if (inst.IsSalu()) {
    auto* const scalarLow = b.Emit(VReadfirstlaneB32, low);
    value = Halves(scalarLow, b.Emit(VReadfirstlaneB32, high));
  }
  ReplaceWithHalves(b, inst, value.lo.Operand().def, value.hi.Operand().def);
  wantsQuotient ? ExpandQuotientU64(*core) : ExpandRemainderU64(*core);
}

// --- Constant divisors of the forms that need no branch ---

bool ExpandUnsignedByConstant(SCMachineInst& inst, u64 d) {
  const bool isScalar = inst.IsSalu();
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc n = Src(&inst, 0);
  const MachineOp move = isScalar ? SMovB64 : VMovB64;
  if (d == 0) {
    b.Replace(&inst, b.Emit(move, Make64(kAllOnes, isScalar ? kAllOnes : ZeroDivisorHigh(inst))));
  } else if (d == 1) {
    b.Replace(&inst, b.Emit(move, n));
  } else if (std::has_single_bit(d)) {
    const u32 shift = std::countr_zero(d);
    b.Replace(&inst, isScalar ? b.Emit(SLshrB64, n, shift) : UseShiftFormOfGeneration(b.Emit(VLshrB64, n, shift)));
  } else {
    return false;
  }
  return true;
}

// A negative dividend is biased by d - 1, so that the arithmetic shift truncates toward zero.
bool ExpandSignedByConstant(SCMachineInst& inst, i64 d) {
  if (d < 0 || (d > 1 && !std::has_single_bit(u64(d)))) return false;
  const bool isScalar = inst.IsSalu();
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc n = Src(&inst, 0);
  if (d == 1) {
    b.Replace(&inst, b.Emit(isScalar ? SMovB64 : VMovB64, n));
    return true;
  }
  const u64 bias = u64(d) - 1;
  if (isScalar) {
    if (d == 0) {
      auto* const high = b.Compare(SCmpselI32, Cond::Lt, Hi(n), 0, kIntMinHigh, kIntMaxHigh);
      ReplaceWithHalves(b, inst, b.Compare(SCmpselI32, Cond::Lt, Hi(n), 0, 0, kAllOnes), high);
      return true;
    }
    auto* const biased = b.Emit(SAddU64, bias, n);
    auto* const low = b.Compare(SCmpselI32, Cond::Lt, Hi(n), 0, Lo(biased), Lo(n));
    auto* const high = b.Compare(SCmpselI32, Cond::Lt, Hi(n), 0, Hi(biased), Hi(n));
    b.Replace(&inst, b.Emit(SAshrI64, b.Emit(Merge, low, high), std::countr_zero(u64(d))));
    return true;
  }
  if (d == 0) {
    auto* const isNegative = b.Compare(VCmpI64, Cond::Lt, n, u64{0});
    auto* const high = b.Emit(VCndmaskB32, isNegative, kIntMaxHigh, kIntMinHigh);
    ReplaceWithHalves(b, inst, b.Emit(VCndmaskB32, isNegative, kAllOnes, 0), high);
    return true;
  }
  auto* const biasedLow = b.EmitWithCarry(VAddCoU32, Low32(bias), Lo(n));
  auto* const biasedHigh = b.Emit(VAddcCoU32, High32(bias), Hi(n), Carry(biasedLow));
  auto* const isNegative = b.Compare(VCmpI64, Cond::Lt, n, u64{0});
  auto* const low = b.Emit(VCndmaskB32, isNegative, Lo(n), biasedLow);
  auto* const high = b.Emit(VCndmaskB32, isNegative, Hi(n), biasedHigh);
  auto* const towardZero = b.Emit(Merge, low, high);
  b.Replace(&inst, UseShiftFormOfGeneration(b.Emit(VAshrI64, towardZero, std::countr_zero(u64(d)))));
  return true;
}

}  // namespace

void ExpandDivision64(SCMachineInst& inst, DivisionResult result) {
  const bool isSigned = inst.Info().dstType == DataType::Int;
  if (result == DivisionResult::Quotient && inst.IsSrcImmediate(1)) {
    const u64 d = inst.GetSrc(1)->value;
    if (isSigned ? ExpandSignedByConstant(inst, i64(d)) : ExpandUnsignedByConstant(inst, d)) return;
  }
  if (isSigned) return ExpandSigned64(inst, result);
  result == DivisionResult::Quotient ? ExpandQuotientU64(inst) : ExpandRemainderU64(inst);
}

}  // namespace qor::sc
