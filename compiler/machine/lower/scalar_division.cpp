// Division on the scalar ALU, one bit of the quotient at a time:
//
//   if (d == 0) all ones
//   else if (d > n) 0, remainder n
//   else {
//     steps = clz(d) - clz(n);  d <<= steps;  step;
//     if (steps != 0) do { d >>= 1;  q *= 2;  step; } while (--steps != 0);
//   }
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/lower/integer_division.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

struct Progress {
  SCMachineInst* quotient;
  SCMachineInst* remainder;

  SCMachineInst* Get(DivisionResult result) const { return result == DivisionResult::Quotient ? quotient : remainder; }
};

// If the divisor fits into the remainder, takes it out and counts it. The last two destinations are scratch.
Progress EmitStep(MachineBuilder b, Progress before, SCMachineInst* divisor) {
  constexpr u32 kNumStepDsts = 4;
  auto* const step = b.EmitTo(MachineReg::NewSgpr(), DivStepU32, before.quotient, before.remainder, divisor);
  for (u32 i = 1; i < kNumStepDsts; ++i) step->SetNewDst(i, OperandKind::VirtualSgpr);
  step->flags.Set(MachineInstFlag::Flag4);
  return {step, b.Emit(SMovB32, step->GetDst(1))};
}

void EmitBranch(SCMachineBlock* header, Cond condition, MachineSrc x, MachineSrc y) {
  MachineBuilder::AtEnd(header).Compare(IfWvU32, condition, x, y)->SetKept();
}

// An if with an empty then arm. `cursor` moves into the else arm.
const SCIfRegion* SkipRestIf(SCMachineInst& cursor, Cond condition, MachineSrc x, MachineSrc y) {
  const SCIfRegion* const region = MoveIntoNewIf(cursor, IfArm::Else);
  EmitBranch(region->header, condition, x, y);
  return region;
}

Progress EmitRemainingSteps(SCMachineInst& cursor, SCMachineInst* steps, SCMachineInst* divisor, Progress first) {
  SCLoopRegion* const loop = CreateLoopBefore(&cursor);
  MachineBuilder b = MachineBuilder::AtEnd(loop->header);
  auto* const stepsLeft = b.Emit(Phi, steps);
  auto* const lastDivisor = b.Emit(Phi, divisor);
  const Progress last{b.Emit(Phi, first.quotient), b.Emit(Phi, first.remainder)};

  b = MachineBuilder::AtEnd(loop->header->succs[0]);
  auto* const doubled = b.Emit(SAddU32, last.quotient, last.quotient);
  auto* const nextDivisor = b.Emit(SLshrB32, lastDivisor, 1);
  const Progress next = EmitStep(b, {doubled, last.remainder}, nextDivisor);
  auto* const nextStepsLeft = b.Emit(SAddI32, stepsLeft, -1);
  EmitBranch(CreateBreakIfInLoop(loop, b.Block())->header, Cond::Le, nextStepsLeft, 0);

  stepsLeft->AppendSrc(nextStepsLeft->GetDst());
  lastDivisor->AppendSrc(nextDivisor->GetDst());
  last.quotient->AppendSrc(next.quotient->GetDst());
  last.remainder->AppendSrc(next.remainder->GetDst());
  return next;
}

}  // namespace

SCMachineInst* EmitScalarDivision(SCMachineInst& inst, DivisionResult result) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  auto* const d = b.Emit(SMovB32, Src(&inst, 1));
  auto* const n = b.Emit(SMovB32, Src(&inst, 0));

  // The result for a zero divisor, and for any other the quotient to start from.
  auto* const onesOrZero = b.Compare(SCmpselU32, Cond::Eq, 0, d, IsSignedCore(inst) ? INT32_MAX : UINT32_MAX, 0);
  const Progress start{onesOrZero, n};
  const SCIfRegion* const afterZero = SkipRestIf(inst, Cond::Eq, 0, d);
  const SCIfRegion* const afterTooLarge = SkipRestIf(inst, Cond::Gt, d, n);

  b = MachineBuilder::Before(&inst);
  auto* const zerosOfD = b.Emit(SFlbitI32B32, d);
  auto* const zerosOfN = b.Emit(SFlbitI32B32, n);
  auto* const steps = b.Emit(SSubI32, zerosOfD, zerosOfN);
  auto* const aligned = b.Emit(SLshlB32, d, steps);
  const Progress first = EmitStep(b, start, aligned);
  const SCIfRegion* const afterLoop = SkipRestIf(inst, Cond::Eq, 0, steps);
  const Progress last = EmitRemainingSteps(inst, steps, aligned, first);

  SCMachineInst* value = EmitJoinPhi(afterLoop, first.Get(result), last.Get(result));
  value = EmitJoinPhi(afterTooLarge, start.Get(result), value);
  return EmitJoinPhi(afterZero, onesOrZero, value);
}

}  // namespace qor::sc
