// The data-share and vector memory instructions take addresses and data from whole VGPRs.
#include "compiler/machine/legalize/operand_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kAddressSrc = 0, kOffsetSrc = 1, kDataSrc = 2;

}  // namespace

void SCOperandLegalizeVisitor::RequireWholeVgprs(SCMachineInst& inst, u32 index) {
  if (inst.GetSrc(index) && inst.GetSrcSlot(index).size < 4) fields_.Expand(inst, index, SrcExtension::Zero);
  RequireVgpr(inst, index);
}

void SCOperandLegalizeVisitor::LegalizeStoredData(SCMachineInst& inst) {
  if (inst.IsStore() || inst.IsAtomic()) RequireWholeVgprs(inst, kDataSrc);
}

void SCOperandLegalizeVisitor::VisitDs(SCMachineInstDs& inst) {
  if (!inst.Is(DsAppend, DsConsume)) RequireVgpr(inst, kAddressSrc);
  for (u32 i = 0; i < inst.CountDataSrcs(); ++i) RequireWholeVgprs(inst, 1 + i);
  ldsAddresses_.NoteAccess(inst, instIndex_);
}

// The data gets a register of its own even if it is in a VGPR already.
void SCOperandLegalizeVisitor::VisitDsGws(SCMachineInstDsGws& inst) {
  if (inst.Is(DsGwsBarrier, DsGwsInit, DsGwsSemaBr)) MoveSrcToVgpr(inst, 0);
}

void SCOperandLegalizeVisitor::VisitBuffer(SCMachineInstBuffer& inst) {
  if (inst.idxen || inst.offen || inst.addr64) RequireVgpr(inst, kAddressSrc);
  LegalizeStoredData(inst);
  if (inst.IsSrcImmediate(kOffsetSrc) && !isa_.IsInlineConstant32(inst.GetSrc(kOffsetSrc)->Imm32())) {
    MoveSrcToSgpr(inst, kOffsetSrc);
  }
}

void SCOperandLegalizeVisitor::VisitImage(SCMachineInstImage& inst) {
  RequireVgpr(inst, kAddressSrc);
  LegalizeStoredData(inst);
}

void SCOperandLegalizeVisitor::VisitFlat(SCMachineInstFlat& inst) {
  if (inst.GetSrcSlot(kAddressSrc).size == 4) {
    auto* const wide = MachineBuilder::Before(&inst).EmitTo(MachineReg::NewVgpr(8), Merge, Src(&inst, kAddressSrc), 0);
    inst.SetSrc(kAddressSrc, wide->GetDst());
  }
  RequireVgpr(inst, kAddressSrc);
  LegalizeStoredData(inst);
}

void SCOperandLegalizeVisitor::VisitGlobal(SCMachineInstGlobal& inst) {
  if (inst.IsSrcSgpr(kAddressSrc)) RequireVgpr(inst, kOffsetSrc);
  LegalizeStoredData(inst);
}

void SCOperandLegalizeVisitor::VisitScratch(SCMachineInstScratch& inst) {
  if (inst.IsSrcImmediate(kOffsetSrc)) MoveSrcToSgpr(inst, kOffsetSrc);
  LegalizeStoredData(inst);
}

}  // namespace qor::sc
