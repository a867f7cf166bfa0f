// The choice among the ways to divide, and the vector way: a float reciprocal, corrected twice in integers.
#include "compiler/machine/lower/integer_division.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/integer_reciprocal.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

// About 2^32 / d, within a unit. The estimate's error shows in how far estimate * d is from 2^32, and on which side.
SCMachineInst* EmitRcpU32(MachineBuilder& b, const MachineSrc& d, const SCCompiler& compiler) {
  auto* const asFloat = b.Emit(VCvtF32U32, d);
  auto* const reciprocal =
      b.Emit(compiler.IsOptionEnabled(Option::DivideRaisesException) ? VRcpIflagF32 : VRcpF32, asFloat);
  auto* const scaled = b.Emit(VMulF32, kReciprocalScale, reciprocal);
  auto* const estimate = b.Emit(VCvtU32F32, scaled);
  auto* const excess = b.Emit(VMulLoU32, d, estimate);
  auto* const overflow = b.Emit(VMulHiU32, d, estimate);
  auto* const shortfall = b.Emit(VSubCoU32, 0, excess);
  auto* const isTooLarge = b.Compare(VCmpI32, Cond::Ne, 0, overflow);
  auto* const error = b.Emit(VCndmaskB32, isTooLarge, shortfall, excess);
  auto* const correction = b.Emit(VMulHiU32, error, estimate);
  auto* const lowered = b.Emit(VSubCoU32, estimate, correction);
  auto* const raised = b.Emit(VAddU32, estimate, correction);
  return b.Emit(VCndmaskB32, isTooLarge, raised, lowered);
}

}  // namespace

// The first quotient is off by at most one, in either direction.
SCMachineInst* EmitVectorDivision(SCMachineInst& inst, DivisionResult result) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc d = Src(&inst, 1);
  auto* const reciprocal = EmitRcpU32(b, d, inst.Compiler());
  const MachineSrc n = inst.SrcNeedsLiteral(0) ? b.Emit(VMovB32, Src(&inst, 0)) : Src(&inst, 0);

  auto* const quotient = b.Emit(VMulHiU32, reciprocal, n);
  auto* const product = b.Emit(VMulLoU32, quotient, d);
  auto* const remainder = b.Emit(VSubCoU32, n, product);
  auto* const isNotTooLarge = b.Compare(VCmpU32, Cond::Ge, n, product);

  const bool wantsQuotient = result == DivisionResult::Quotient;
  auto* const ifTooSmall = wantsQuotient ? b.Emit(VAddU32, 1, quotient) : b.Emit(VSubCoU32, remainder, d);
  SCMachineInst* ifTooLarge = wantsQuotient ? b.Emit(VAddU32, -1, quotient) : nullptr;
  auto* const leavesTooMuch = b.Compare(VCmpU32, Cond::Ge, remainder, d);
  auto* const isTooSmall = b.EmitMask(SAndB64, isNotTooLarge, leavesTooMuch);
  auto* const ifNotTooLarge = b.Emit(VCndmaskB32, isTooSmall, wantsQuotient ? quotient : remainder, ifTooSmall);
  if (!wantsQuotient) ifTooLarge = b.Emit(VAddU32, d, ifNotTooLarge);
  auto* const exact = b.Emit(VCndmaskB32, isNotTooLarge, ifTooLarge, ifNotTooLarge);
  if (IsSignedCore(inst)) return exact;  // The signed division decides a zero divisor itself.
  return b.Emit(VCndmaskB32, b.Compare(VCmpI32, Cond::Ne, 0, d), UINT32_MAX, exact);
}

void ExpandDivisionU32(SCMachineInst& inst, DivisionResult result) {
  SCMachineInst* const last = inst.IsSrcImmediate(1) ? EmitDivisionByConstant(inst, inst.GetSrc(1)->Imm32(), result)
                              : inst.IsSalu()        ? EmitScalarDivision(inst, result)
                                                     : EmitVectorDivision(inst, result);
  MachineBuilder::Before(&inst).Replace(&inst, last);
}

}  // namespace qor::sc
