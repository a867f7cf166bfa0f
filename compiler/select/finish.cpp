// What is left to do when every block has been selected.
#include "compiler/select/finish.h"

#include "compiler/machine/ir/perm_selector.h"
#include "compiler/select/hardware_inputs.h"
#include "compiler/select/operands.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

void EmitConstantExport(SCCfg& cfg, OperandKind target, float xyz, float w) {
  SCMachineInst* const mi = MachineBuilder::AtEnd(cfg.MainExit()).EmitTo({target, 0, 16}, Op::Exp, xyz, xyz, xyz, w);
  mi->Cast<SCMachineInstExport>().channelMask = u8(kAllChannels.Bits());
  cfg.AddOperand(mi)->SetKept();
}

// The hardware waits for a position and at least one parameter from every vertex.
void AddDefaultExports(SCSelector& s) {
  if (!s.exportsPosition) EmitConstantExport(s.cfg, OperandKind::PositionExport, 0.0f, 1.0f);
  if (s.builder.vertex.parameterExports == 0) {
    EmitConstantExport(s.cfg, OperandKind::ParamExport, 1.0f, 1.0f);
    ++s.builder.vertex.parameterExports;
  }
}

void AddGeometryDoneMessage(SCSelector& s) {
  constexpr MachineReg kRing = MachineReg::Of(OperandKind::RingToken);
  SCMachineInst* const ring = s.AtEntry().EmitTo(kRing, Op::InitOpnd);
  SCMachineInst* const message =
      MachineBuilder::AtEnd(s.cfg.MainExit()).EmitTo(kRing, Op::SSendmsg, s.shared.messageM0, ring);
  message->Cast<SCMachineInstSopp>().message = MessageKind::GsDone;
  s.cfg.AddOperand(message)->SetKept();
}

void CompleteSources(SCSelector& s, const SCInst* inst) {
  for (const u32 c : inst->WrittenChannels()) {
    SCMachineInst* const mi = s.ResultOperand(inst, c)->def;
    s.curBlock = mi->Block();
    for (u32 i = 0; i < std::min(inst->numSrcs, mi->GetNumSrcSlots()); ++i) {
      if (mi->GetSrc(i)) continue;
      BuildSrc(s, inst, i + 1, mi, i, c);
      if (!mi->GetSrc(i) && !IsStateType(inst->DstType()))
        s.compiler.Fail(SCError::Internal, "a value has no register");
    }
  }
}

// One register with `low` in its bits 0 to 15 and `high` in the others.
MachineSrc PackHalves(const SCSelector& s, MachineBuilder b, MachineSrc low, MachineSrc high) {
  const auto isUpper = [](const MachineSrc& half) { return half.slot.offset % 4 == 2; };
  const auto dwordOf = [](MachineSrc half) {
    half.slot = {half.slot.operand, 4, u16(half.slot.offset & ~3u)};
    return half;
  };
  if (low.slot.operand == high.slot.operand && !isUpper(low) && high.slot.offset == low.slot.offset + 2) {
    return dwordOf(low);
  }
  const SCMachineInst* const def = low.Operand().def;
  if (def && def->Info().dstType == DataType::Float && s.isa.HasOpcode(Op::VPackB32F16)) {
    return b.Emit(Op::VPackB32F16, low, high);
  }
  return b.Emit(Op::VPermB32, dwordOf(high), dwordOf(low), perm::JoinHalves(low.slot.offset, high.slot.offset));
}

// The low channel of each pair that the phi writes: a written channel takes the one after it along.
ChannelSet PairedChannels(ChannelSet written) {
  ChannelSet lows;
  for (u32 c = 0; c < kNumChannels; ++c) {
    if (!written.Has(c)) continue;
    lows.Set(c);
    ++c;
  }
  return lows;
}

void CompletePairedPhi(SCSelector& s, const SCInst* inst) {
  for (const u32 c : PairedChannels(inst->WrittenChannels())) {
    SCMachineInst* const phi = s.ResultOperand(inst, c)->def;
    for (const u32 k : inst->Srcs()) {
      // The sources are read at the end of the predecessor, which for that must give up its branch for a moment.
      s.curBlock = phi->Block()->GetPred(k - 1);
      SCMachineInst* const branch = s.curBlock->GetBranch();
      if (branch) branch->Unlink();
      const MachineSrc low = ReadSrc(s, inst, k, c);
      const MachineSrc high = ReadSrc(s, inst, k, c + 1);
      PackHalves(s, s.AtEnd(), low, high).StoreIn(phi, k - 1);
      if (branch) s.Append(branch);
    }
  }
}

// Phis are selected with one source for each predecessor that the middle IR lists, and it may list one twice. Both
// sources come along the same edge, so they are the same value, and the machine graph keeps the edge once.
void MergeRepeatedEdges(const SCSelector& s) {
  for (SCMachineBlock* const block : s.cfg.Blocks()) {
    for (u32 j = block->preds.size(); j-- > 1;) {
      if (block->preds.IndexOf(block->preds[j]) == i32(j)) continue;
      block->preds.EraseAt(j);
      for (SCMachineInst* const inst : block->Insts()) {
        if (!inst->IsEntryPseudo()) break;
        if (inst->IsPhi()) inst->RemoveSrc(j);
      }
    }
  }
}

// The search for what is needed, which then runs on the machine IR, starts from what every live instruction of the
// middle IR became. Those roots are listed, not kept: what nothing kept reads may still go.
void ListLiveResultsAsNeededRoots(const SCSelector& s) {
  for (const SCBlock* const block : s.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      for (const u32 c : inst->WrittenChannels()) {
        const SCMachineOperand* const operand = s.ResultOperand(inst, c);
        if (operand && operand->IsRegisterOrToken() && operand->def) s.cfg.neededRoots.push_back(operand->def);
      }
    }
  }
}

}  // namespace

void FinishSelection(SCSelector& s) {
  if (s.target.RunsAsHardwareVertexStage()) AddDefaultExports(s);
  if (s.Stage() == SCStage::Geometry && !s.sendsGeometryDone) AddGeometryDoneMessage(s);
  s.recent.Clear();
  for (const SCInst* inst : s.deferredInsts) CompleteSources(s, inst);
  for (const SCInst* inst : s.deferredPhis) CompletePairedPhi(s, inst);
  MergeRepeatedEdges(s);
  AssignInputRegisters(s);
  LinkSubroutines(s);
  if (s.Has(Option::MarkNeededOnMachineIr)) ListLiveResultsAsNeededRoots(s);
}

}  // namespace qor::sc
