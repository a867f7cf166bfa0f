// Operations on 64-bit values, which lie in pairs of channels: one machine instruction makes the whole result.
#include "compiler/select/ops/alu/alu.h"
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/memory/data_share.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

// A mask, the state of a share, a shift count or the number of a segment.
bool TakesOneChannel(const SCInst* inst, u32 k, const SCMachineInst* mi) {
  const SCInst* const def = inst->GetSrcDef(k);
  if (def && (def->DstType() == RegType::Lds || def->DstType() == RegType::Gds)) return true;
  const u32 index = k - 1;
  return mi->IsSrcLaneMask(index) || (index == 1 && (mi->IsShift() || mi->Is(MachineOp::VTrigPreopF64)));
}

}  // namespace

void SelectWideInst(SCSelector& s, SCInst* inst) {
  if (inst->Has(OpTrait::Lds) || inst->Has(OpTrait::Gds)) return SelectDataShareInst(s, inst);

  SCMachineInst* const mi = CreateFor(s, inst, TargetInfoOf(inst->Opcode()).machineOp);
  FitDstToOpcode(mi);
  for (const u32 k : inst->FixedSrcs()) {
    if (TakesOneChannel(inst, k, mi)) {
      BuildSrc(s, inst, k, mi, k - 1);
    } else {
      inst->TrimSrcSwizzle(k);
      BuildVectorSrc(s, inst, k, mi, k - 1);
    }
  }
  CopyRegisterAccesses(s, inst, s.Append(mi));
  if (mi->Is(MachineOp::VFractF64)) s.SetResultOperand(inst, CorrectFract64(s, mi)->GetDst());
}

// Of a double that is moved in halves, only the high one has the sign.
void SelectTwoDwordMove(SCSelector& s, SCInst* inst) {
  const ChannelSet computed = inst->mask.Computed();
  if (computed.HasAll(kChannelsXY) || computed.HasAll(kChannelsZW)) return SelectWideInst(s, inst);

  for (const u32 c : inst->WrittenChannels()) {
    SCMachineInst* const move = CreateFor(s, inst, MachineOp::VMovB32, c);
    const SCInstOperand source = inst->Operand(1);
    if (c % 2 == 0) inst->Operand(1).neg = inst->Operand(1).abs = false;
    BuildSrc(s, inst, 1, move, 0, c % 2);
    inst->SetOperandFrom(1, source);
    s.Append(move);
  }
}

}  // namespace qor::sc
