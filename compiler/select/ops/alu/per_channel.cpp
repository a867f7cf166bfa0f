// The default selection: one machine instruction for each written channel.
#include "compiler/select/ops/alu/alu.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

bool ReadsOnlyLaneMasks(const SCSelector& s, const SCInst* inst) {
  for (const u32 c : inst->WrittenChannels()) {
    for (const u32 k : inst->FixedSrcs()) {
      if (!FindLaneMask(s, inst, k, c)) return false;
    }
  }
  return true;
}

// Logic on the results of compares is one scalar instruction for the whole wave.
Op GetLaneMaskLogicOpcode(const SCSelector& s, const SCInst* inst) {
  const Op op = inst->Is(IrOp::And)   ? Op::SAndB64
                : inst->Is(IrOp::Or)  ? Op::SOrB64
                : inst->Is(IrOp::Xor) ? Op::SXorB64
                : inst->Is(IrOp::Not) ? Op::SNotB64
                                      : Op::None;
  return op != Op::None && ReadsOnlyLaneMasks(s, inst) ? op : Op::None;
}

Op ChooseOpcode(const SCSelector& s, const SCInst* inst) {
  if (const Op logic = GetLaneMaskLogicOpcode(s, inst); logic != Op::None) return logic;
  const TargetOpInfo& info = TargetInfoOf(inst->Opcode());
  const bool isLegacyLogExp = info.alternativeOp == Op::VLogLegacyF32 || info.alternativeOp == Op::VExpLegacyF32;
  const bool wantsAlternative =
      isLegacyLogExp ? s.Has(Option::LegacyLogExp) : info.Has(TargetOpFlag::PrefersAlternative);
  return wantsAlternative && s.isa.HasOpcode(info.alternativeOp) ? info.alternativeOp : info.machineOp;
}

// A half that nothing is to extend, where the move would take more than a dword or sub-dword parts at a dword's start.
bool ReadsAPlainHalf(const SCMachineInst* move) {
  const SCMachineSrcSlot slot = move->GetSrcSlot(0);
  const u32 expected = move->GetSrcSize(0);
  return slot.size == 2 && !move->AsValu()->GetSrcSext(0) && (expected >= 5 || (expected <= 2 && slot.offset % 4 == 0));
}

// A copy of a 16-bit copy, or of a half, needs to keep no more than that.
void NarrowMove(SCMachineInst* move) {
  if (!IsRegisterOrToken(move->GetSrc(0))) return;
  const SCMachineInst* const def = move->GetSrcDef(0);
  if ((def && def->Is(Op::VMovB16)) || ReadsAPlainHalf(move)) move->SetOpcode(Op::VMovB16);
}

void FoldConstantCondition(const SCInst* inst, SCMachineInst* select) {
  const i32 condition = i32(select->GetSrc(0)->Imm32());
  const bool takesLast = inst->Is(IrOp::ISelectGe)   ? condition < 0
                         : inst->Is(IrOp::ISelectGt) ? condition <= 0
                                                     : condition != 0;
  select->RemoveSrc(takesLast ? 1 : 2);
  select->RemoveSrc(0);
  select->SetOpcode(Op::VMovB32);
}

// False if a source is defined by an instruction that is yet to be selected.
bool BuildChannelSrcs(SCSelector& s, const SCInst* inst, SCMachineInst* mi, u32 channel) {
  bool isComplete = true;
  for (const u32 k : inst->IsPhi() ? inst->Srcs() : inst->FixedSrcs()) {
    BuildSrc(s, inst, k, mi, k - 1, channel);
    isComplete &= mi->GetSrc(k - 1) != nullptr;
  }
  return isComplete;
}

void AdjustChannelInst(const SCInst* inst, SCMachineInst* mi) {
  if (mi->Is(Op::VMovB32)) NarrowMove(mi);
  if (mi->Is(Op::VMovB16) && mi->IsSrcSgpr(0)) mi->MutableSrcSlot(0).size = 2;
  if (inst->Is(IrOp::FToHTowardZero)) mi->SetSrcImm32(1, 0);
  if (mi->Is(Op::VCndmaskB32) && mi->IsSrcImmediate(0)) FoldConstantCondition(inst, mi);
}

void SelectPairedPhi(SCSelector& s, SCInst* inst) {
  for (const u32 c : inst->WrittenChannels() & ChannelSet::Of(kX, kZ)) {
    SCMachineOperand* const pair = s.Append(CreateFor(s, inst, Op::Phi, c))->GetDst();
    s.SetResultOperand(inst, pair, c, 2, 0);
    s.SetResultOperand(inst, pair, c + 1, 2, 2);
  }
  s.deferredPhis.push_back(inst);
}

}  // namespace

void SelectAluInst(SCSelector& s, SCInst* inst) {
  if (TrySelectPacked(s, inst)) return;

  const Op op = ChooseOpcode(s, inst);
  bool isComplete = true;
  for (const u32 c : inst->WrittenChannels()) {
    SCMachineInst* const mi = CreateFor(s, inst, op, c);
    isComplete &= BuildChannelSrcs(s, inst, mi, c);
    AdjustChannelInst(inst, mi);
    s.Append(mi);
    if (op == Op::VFractF32) RecordChannel(s, inst, c, CorrectFract32(s, inst, mi));

    // The state of a memory has no channels.
    if (inst->IsPhi() && IsStateType(inst->DstType())) {
      s.SetResultOperand(inst, mi->GetDst());
      break;
    }
  }
  if (!isComplete) s.deferredInsts.push_back(inst);
}

void SelectPhi(SCSelector& s, SCInst* inst) {
  if (inst->Phi().isPaired) return SelectPairedPhi(s, inst);
  SelectAluInst(s, inst);
}

void SelectWith16BitMode(SCSelector& s, SCInst* inst) {
  const RoundMode mode = inst->Is(IrOp::FToHNearest) ? RoundMode::NearestEven
                         : inst->Is(IrOp::FToHDown)  ? RoundMode::Down
                                                     : RoundMode::Up;
  SelectAluInst(s, inst);
  for (const u32 c : inst->WrittenChannels()) s.ResultOperand(inst, c)->def->AsValu()->roundMode = mode;
}

}  // namespace qor::sc
