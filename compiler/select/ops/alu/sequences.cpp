// Arithmetic whose machine instructions do not simply take the sources in their order.
#include "compiler/select/operands.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {

using Op = MachineOp;

// The first source is the direction swizzled as zzxy.
void SelectCubeInst(SCSelector& s, SCInst* inst) {
  static constexpr Op kOps[kNumChannels] = {Op::VCubetcF32, Op::VCubescF32, Op::VCubemaF32, Op::VCubeidF32};
  for (const u32 c : inst->WrittenChannels()) {
    SCMachineInst* const mi = CreateFor(s, inst, kOps[c], c);
    BuildSrc(s, inst, 1, mi, 0, kZ);
    BuildSrc(s, inst, 1, mi, 1, kW);
    BuildSrc(s, inst, 1, mi, 2, kX);
    s.Append(mi);
  }
}

void SelectBitCountInst(SCSelector& s, SCInst* inst) {
  for (const u32 c : inst->WrittenChannels()) {
    SCMachineInst* const mi = CreateFor(s, inst, Op::VBcntU32B32, c);
    BuildSrc(s, inst, 1, mi, 0, c);
    mi->SetSrcImm32(1, 0);
    s.Append(mi);
  }
}

// The carry is 0 or 1. As a lane mask it would pass for 0 or all ones.
void SelectCarryOutInst(SCSelector& s, SCInst* inst) {
  for (const u32 c : inst->WrittenChannels()) {
    const MachineSrc left = ReadSrc(s, inst, 1, c);
    const MachineSrc right = ReadSrc(s, inst, 2, c);
    SCMachineInst* const sum = s.AtEnd().EmitWithCarry(TargetInfoOf(inst->Opcode()).machineOp, left, right);
    CopyInstAttributes(inst, sum);
    s.SetResultOperand(inst, EmitMaskToValue(s.AtEnd(), sum->GetDst(1))->GetDst(), c);
  }
}

void SelectCompareSelectInst(SCSelector& s, SCInst* inst) {
  using enum IrOp;
  const bool choosesSrc = inst->Is(FSelectEq, FSelectGe, FSelectGt);
  const SCCompareCond condition = inst->Is(FSelectEq, FSetEq)   ? SCCompareCond::Eq
                                  : inst->Is(FSelectGe, FSetGe) ? SCCompareCond::Ge
                                  : inst->Is(FSelectGt, FSetGt) ? SCCompareCond::Gt
                                                                : SCCompareCond::Ne;
  for (const u32 c : inst->WrittenChannels()) {
    const auto srcOr = [&](bool isSrc, u32 k, float constant) { return isSrc ? ReadSrc(s, inst, k, c) : constant; };
    const MachineSrc left = ReadSrc(s, inst, 1, c);
    const MachineSrc right = srcOr(!choosesSrc, 2, 0.0f);
    SCMachineInst* const compare = s.AtEnd().Compare(Op::VCmpF32, condition, left, right);
    CopyInstAttributes(inst, compare);

    const MachineSrc whenFalse = srcOr(choosesSrc, 3, 0.0f);
    const MachineSrc whenTrue = srcOr(choosesSrc, 2, 1.0f);
    SCMachineInst* const select = s.AtEnd().Emit(Op::VCndmaskB32, compare, whenFalse, whenTrue);
    // These act on the chosen value.
    select->AsValu()->clamp = std::exchange(compare->AsValu()->clamp, false);
    select->AsValu()->omod = std::exchange(compare->AsValu()->omod, OutputModifier::None);
    BuildDst(s, inst, select, c);
  }
}

}  // namespace qor::sc
