// Operations across the lanes of a wave, and those that the whole wave does once.
#include "compiler/machine/cfg/waterfall.h"
#include "compiler/select/operands.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// For each written channel, one instruction of the table's opcode that makes an SGPR of source 1.
template <typename Finish>
void SelectScalarResults(SCSelector& s, const SCInst* inst, Finish finish) {
  for (const u32 c : inst->WrittenChannels()) {
    SCMachineInst* const mi = s.Create(TargetInfoOf(inst->Opcode()).machineOp);
    s.SetResultOperand(inst, mi->SetNewDst(0, OperandKind::VirtualSgpr, 4), c);
    finish(mi, c);
  }
}

}  // namespace

void SelectNonZeroMask(SCSelector& s, SCInst* inst) {
  const MachineSrc value = ReadSrc(s, inst, 1);
  SCMachineInst* const compare = s.AtEnd().EmitTo(MachineReg::NewSgpr(8), Op::VCmpU32, value, 0);
  compare->SetCondition(SCCompareCond::Ne);
  compare->flags.Set(MachineInstFlag::MaskFromValue);
  s.SetResultOperand(inst, compare->GetDst());
}

void SelectMaskCountInst(SCSelector& s, SCInst* inst) {
  const bool countsLower = inst->Is(IrOp::CountLowerLanes);
  const MachineSrc highHalf = ReadSrc(s, inst, 1, kY);
  SCMachineInst* const high = s.AtEnd().Emit(countsLower ? Op::VMbcntHiU32B32 : Op::VBcntU32B32, highHalf, 0);

  SCMachineInst* const low = s.Create(countsLower ? Op::VMbcntLoU32B32 : Op::VBcntU32B32);
  CopyInstAttributes(inst, low);
  s.SetResultOperand(inst, low->SetNewDst(0, OperandKind::VirtualVgpr));
  BuildSrc(s, inst, 1, low, 0, kX);
  low->SetSrc(1, high->GetDst());
  s.Append(low);

  if (countsLower && s.Stage() == SCStage::Pixel) {
    AddLiveMaskSrc(s, inst, high, 2);
    AddLiveMaskSrc(s, inst, low, 2);
  }
}

// All channels read from the same lane, so they share the test of whether that one is active.
void SelectReceiveLaneInst(SCSelector& s, SCInst* inst) {
  const SCMachineInst* first = nullptr;
  SCMachineInst* laneActive = nullptr;
  SCMachineSrcSlot defaultLanes;
  for (const u32 c : inst->WrittenChannels()) {
    auto& receive = s.Create(Op::VReceivelaneB32)->Cast<SCMachineInstVreceivelane>();
    receive.mode = inst->ReceiveLane().mode;
    BuildSrc(s, inst, 1, &receive, 0, c);
    BuildSrc(s, inst, 3, &receive, 2, c);
    for (const u32 index : {1u, 3u}) {
      first ? receive.CopySrcFrom(index, index, first) : BuildSrc(s, inst, index + 1, &receive, index, c);
    }
    BuildDst(s, inst, &receive, c);
    s.Append(&receive);

    const bool hasDefaultLanes = !receive.IsSrcImmediate(3) || receive.GetSrc(3)->value != 0;
    if (!first) {
      first = &receive;
      if (receive.ChecksActiveLanes()) laneActive = receive.CreateLaneActive();
      if (hasDefaultLanes) defaultLanes = receive.CreateLaneMaskOrn2(laneActive);
    }
    if (receive.ChecksActiveLanes() || hasDefaultLanes) {
      receive.CreateCndmaskSelect(laneActive, defaultLanes);
    } else {
      receive.SetSrcImm32(2, 0);
    }
    receive.hasDefaultSelect = true;
  }
}

void SelectReadFirstLane(SCSelector& s, SCInst* inst) {
  SelectScalarResults(s, inst, [&](SCMachineInst* mi, u32 c) {
    BuildSrc(s, inst, 1, mi, 0, c);
    s.Append(mi);
  });
}

void SelectScalarMove(SCSelector& s, SCInst* inst) {
  SelectScalarResults(s, inst, [&](SCMachineInst* mi, u32 c) {
    BuildSrc(s, inst, 1, mi, 0, c);
    if (s.Append(mi)->IsSrcVgpr(0)) ReadVgprIntoSgprs(mi, 0);
  });
}

void SelectScalarLoad(SCSelector& s, SCInst* inst) {
  SelectScalarResults(s, inst, [&](SCMachineInst* mi, u32 c) {
    BuildVectorSrc(s, inst, 1, mi, 0);
    BuildSrc(s, inst, 2, mi, 1, c);
    mi->SetSrcImm32(2, 0);
    s.Append(mi);
    for (const u32 index : {0u, 1u}) {
      if (mi->IsSrcVgpr(index)) ReadVgprIntoSgprs(mi, index);
    }
  });
}

}  // namespace qor::sc
