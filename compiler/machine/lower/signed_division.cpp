// Signed 32-bit division on either ALU: the unsigned division of the absolute values, with the signs and saturations
// chosen around it.
#include "compiler/machine/lower/integer_division.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

constexpr u32 kIntMin = 0x80000000, kIntMax = 0x7FFFFFFF;

// The extreme that a division by zero gives.
u32 SaturationFor(i32 n) { return n < 0 ? kIntMin : kIntMax; }

u32 FoldQuotient(i32 n, i32 d) {
  if (d == 0) return SaturationFor(n);
  if (d == -1) return n == INT32_MIN ? kIntMax : u32(-i64{n});
  return u32(n / d);
}

u32 FoldRemainder(i32 n, i32 d) {
  if (d == 0) return SaturationFor(n);
  if (d == -1) return 0;
  return u32(n % d);
}

// -d as an unsigned value, which for INT_MIN is 2^31.
u32 Magnitude(i32 d) { return d < 0 ? 0u - u32(d) : u32(d); }

// The same steps on each ALU.
struct SignedOps {
  MachineOp move, negate, max;
};
constexpr SignedOps kVectorOps{VMovB32, VSubCoU32, VMaxI32};
constexpr SignedOps kScalarOps{SMovB32, SSubI32, SMaxI32};

SCMachineInst* EmitAbs(MachineBuilder& b, const SignedOps& ops, const MachineSrc& x) {
  auto* const negated = b.Emit(ops.negate, 0, x);
  return b.Emit(ops.max, x, negated);
}

// The unsigned division of the absolute values, by the signed opcode. The caller expands it last, once the sequence
// around it is complete: its expansion may move what follows it into blocks of its own.
SCMachineInst* EmitCore(MachineBuilder& b, const SCMachineInst& inst, const MachineSrc& n, const MachineSrc& d) {
  return b.Emit(inst.Opcode(), n, d);
}

void ReplaceByConstant(SCMachineInst& inst, const SignedOps& ops, u32 value) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  b.Replace(&inst, b.Emit(ops.move, value));
}

// --- The vector ALU ---

void ExpandVectorByConstant(SCMachineInst& inst, i32 d, DivisionResult result) {
  const bool wantsQuotient = result == DivisionResult::Quotient;
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc n = Src(&inst, 0);
  if (wantsQuotient && d == -1) {
    auto* const negated = b.Emit(VSubCoU32, 0, n);
    auto* const isMin = b.Compare(VCmpI32, Cond::Eq, n, kIntMin);
    b.Replace(&inst, b.Emit(VCndmaskB32, isMin, negated, kIntMax));
    return;
  }
  const auto testNegative = [&] { return b.Compare(VCmpI32, Cond::Lt, n, 0); };
  if (d == 0) {
    b.Replace(&inst, b.Emit(VCndmaskB32, testNegative(), kIntMax, kIntMin));
    return;
  }
  // A negative dividend is biased toward zero, so that the arithmetic shift truncates.
  if (wantsQuotient && d > 0 && std::has_single_bit(u32(d))) {
    auto* const biased = b.Emit(VAddU32, d - 1, n);
    auto* const towardZero = b.Emit(VCndmaskB32, testNegative(), n, biased);
    b.Replace(&inst, UseShiftFormOfGeneration(b.Emit(VAshrI32, towardZero, std::countr_zero(u32(d)))));
    return;
  }
  auto* const isNegative = testNegative();
  auto* const core = EmitCore(b, inst, EmitAbs(b, kVectorOps, n), Magnitude(d));
  auto* const negated = b.Emit(VSubCoU32, 0, core);
  // The quotient is negative where the signs differ, the remainder where the dividend is negative.
  const bool flips = wantsQuotient && d < 0;
  b.Replace(&inst,
            flips ? b.Emit(VCndmaskB32, isNegative, negated, core) : b.Emit(VCndmaskB32, isNegative, core, negated));
  ExpandDivisionU32(*core, result);
}

void ExpandVector(SCMachineInst& inst, DivisionResult result) {
  const bool wantsQuotient = result == DivisionResult::Quotient;
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc n = Src(&inst, 0), d = Src(&inst, 1);
  auto* const isNegative = b.Compare(VCmpI32, Cond::Lt, n, 0);
  auto* const absN = EmitAbs(b, kVectorOps, n);
  auto* const isDivisorNegative = wantsQuotient ? b.Compare(VCmpI32, Cond::Lt, d, 0) : nullptr;
  auto* const absD = EmitAbs(b, kVectorOps, d);
  auto* const core = EmitCore(b, inst, absN, absD);
  auto* const negated = b.Emit(VSubCoU32, 0, core);
  auto* const isNotMin = b.Compare(VCmpI32, Cond::Ne, kIntMin, core);
  auto* const isDivisorNonZero = b.Compare(VCmpI32, Cond::Ne, 0, d);
  auto* const ifNegative = b.Emit(VCndmaskB32, isDivisorNonZero, kIntMin, negated);
  auto* const fits = b.EmitMask(SAndB64, isDivisorNonZero, isNotMin);
  auto* const ifPositive = b.Emit(VCndmaskB32, fits, kIntMax, core);
  auto* const isResultNegative = wantsQuotient ? b.EmitMask(SXorB64, isNegative, isDivisorNegative) : isNegative;
  b.Replace(&inst, b.Emit(VCndmaskB32, isResultNegative, ifPositive, ifNegative));
  ExpandDivisionU32(*core, result);
}

// --- The scalar ALU, where s_cmpsel selects ---

void ExpandScalarByConstant(SCMachineInst& inst, i32 d, DivisionResult result) {
  const bool wantsQuotient = result == DivisionResult::Quotient;
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc n = Src(&inst, 0);
  if (d == 0) {
    b.Replace(&inst, b.Compare(SCmpselI32, Cond::Lt, n, 0, kIntMin, kIntMax));
    return;
  }
  if (wantsQuotient && d == -1) {
    auto* const negated = b.Emit(SSubI32, 0, n);
    b.Replace(&inst, b.Compare(SCmpselI32, Cond::Eq, n, kIntMin, kIntMax, negated));
    return;
  }
  if (wantsQuotient && d > 0 && std::has_single_bit(u32(d))) {
    auto* const biased = b.Emit(SAddI32, d - 1, n);
    auto* const towardZero = b.Compare(SCmpselI32, Cond::Lt, n, 0, biased, n);
    b.Replace(&inst, b.Emit(SAshrI32, towardZero, std::countr_zero(u32(d))));
    return;
  }
  if (!wantsQuotient) {
    auto* const core = EmitCore(b, inst, EmitAbs(b, kScalarOps, n), Magnitude(d));
    auto* const negated = b.Emit(SSubI32, 0, core);
    b.Replace(&inst, b.Compare(SCmpselI32, Cond::Lt, n, 0, negated, core));
    return ExpandDivisionU32(*core, result);
  }
  // Where the sign of n, 0 for negative, equals that of d, 1 for negative, the signs differ.
  auto* const isNonNegative = b.Compare(SCmpselI32, Cond::Lt, n, 0, 0, 1);
  auto* const core = EmitCore(b, inst, EmitAbs(b, kScalarOps, n), Magnitude(d));
  auto* const negated = b.Emit(SSubI32, 0, core);
  b.Replace(&inst, b.Compare(SCmpselU32, Cond::Eq, d < 0 ? 1 : 0, isNonNegative, negated, core));
  ExpandDivisionU32(*core, result);
}

// A zero divisor reaches the core, which gives INT_MAX: for a remainder of a negative dividend the result is its
// negation, INT_MIN + 1.
void ExpandScalar(SCMachineInst& inst, DivisionResult result) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc n = Src(&inst, 0), d = Src(&inst, 1);
  if (result == DivisionResult::Remainder) {
    auto* const absN = EmitAbs(b, kScalarOps, n);
    auto* const core = EmitCore(b, inst, absN, EmitAbs(b, kScalarOps, d));
    auto* const negated = b.Emit(SSubI32, 0, core);
    b.Replace(&inst, b.Compare(SCmpselI32, Cond::Lt, n, 0, negated, core));
    return ExpandDivisionU32(*core, result);
  }
  auto* const isNonNegative = b.Compare(SCmpselI32, Cond::Lt, n, 0, 0, 1);
  auto* const absN = EmitAbs(b, kScalarOps, n);
  auto* const isDivisorNonNegative = b.Compare(SCmpselI32, Cond::Lt, d, 0, 0, 1);
  auto* const absD = EmitAbs(b, kScalarOps, d);
  auto* const core = EmitCore(b, inst, absN, absD);
  auto* const negated = b.Emit(SSubI32, 0, core);
  auto* const ifNegative = b.Compare(SCmpselI32, Cond::Eq, d, 0, kIntMin, negated);
  auto* const ifPositive = b.Compare(SCmpselI32, Cond::Eq, kIntMin, core, kIntMax, core);
  b.Replace(&inst, b.Compare(SCmpselU32, Cond::Eq, isNonNegative, isDivisorNonNegative, ifPositive, ifNegative));
  ExpandDivisionU32(*core, result);
}

}  // namespace

void ExpandDivisionI32(SCMachineInst& inst, DivisionResult result) {
  const bool isScalar = inst.IsSalu();
  if (inst.IsSrcImmediate(1)) {
    const i32 d = i32(inst.GetSrc(1)->Imm32());
    if (inst.IsSrcImmediate(0)) {
      const i32 n = i32(inst.GetSrc(0)->Imm32());
      const u32 value = result == DivisionResult::Quotient ? FoldQuotient(n, d) : FoldRemainder(n, d);
      return ReplaceByConstant(inst, isScalar ? kScalarOps : kVectorOps, value);
    }
    return isScalar ? ExpandScalarByConstant(inst, d, result) : ExpandVectorByConstant(inst, d, result);
  }
  return isScalar ? ExpandScalar(inst, result) : ExpandVector(inst, result);
}

}  // namespace qor::sc
