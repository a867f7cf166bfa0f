// The data-share and vector memory instructions take addresses and data from whole VGPRs: a part of a register that
// one of them reads is extracted into a register of its own.
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/legalize/operand_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;

}  // namespace

void SCOperandLegalizeVisitor::RequireWholeVgprs(SCMachineInst& inst, u32 index) {
  if (inst.GetSrc(index) && inst.GetSrcSlot(index).size < 4) fields_.Expand(inst, index, SrcExtension::Zero);
  RequireVgpr(inst, index);
}

void SCOperandLegalizeVisitor::LegalizeStoredData(SCMachineInst& inst) {
  if (inst.IsStore() || inst.IsAtomic()) RequireWholeVgprs(inst, memory_src::kData);
}

void SCOperandLegalizeVisitor::LegalizeDs(SCMachineInstDs& inst) {
  if (!switches_.legalizeScalarOperands) return;
  if (!inst.Is(DsAppend, DsConsume)) RequireWholeVgprs(inst, memory_src::kAddress);
  for (u32 i = 0; i < inst.CountDataSrcs(); ++i) RequireWholeVgprs(inst, 1 + i);
  ldsAddresses_.NoteAccess(inst, instIndex_);
}

// The data gets a register of its own even if it is in a VGPR already.
void SCOperandLegalizeVisitor::VisitDsGws(SCMachineInstDsGws& inst) {
  if (!switches_.legalizeScalarOperands) return;
  if (inst.Is(DsGwsBarrier, DsGwsInit, DsGwsSemaBr)) MoveSrcToVgpr(inst, 0);
}

void SCOperandLegalizeVisitor::LegalizeBuffer(SCMachineInstBuffer& inst) {
  if (!switches_.legalizeScalarOperands) return;
  if (inst.idxen || inst.offen || inst.addr64) RequireWholeVgprs(inst, memory_src::kAddress);
  LegalizeStoredData(inst);
  if (inst.IsSrcImmediate(memory_src::kOffset) && !isa_.IsInlineConstant32(inst.GetSrc(memory_src::kOffset)->Imm32())) {
    MoveSrcToSgpr(inst, memory_src::kOffset);
  }
}

void SCOperandLegalizeVisitor::LegalizeImage(SCMachineInstImage& inst) {
  if (!switches_.legalizeScalarOperands) return;
  RequireVgpr(inst, memory_src::kAddress);
  LegalizeStoredData(inst);
}

void SCOperandLegalizeVisitor::LegalizeFlat(SCMachineInstFlat& inst) {
  if (!switches_.legalizeScalarOperands) return;
  if (inst.GetSrcSlot(memory_src::kAddress).size == 4) {
    auto* const wide =
        MachineBuilder::Before(&inst).EmitTo(MachineReg::NewVgpr(8), Merge, Src(&inst, memory_src::kAddress), 0);
    inst.SetSrc(memory_src::kAddress, wide->GetDst());
  }
  RequireVgpr(inst, memory_src::kAddress);
  LegalizeStoredData(inst);
}

void SCOperandLegalizeVisitor::LegalizeGlobal(SCMachineInstGlobal& inst) {
  if (inst.IsSrcSgpr(memory_src::kAddress)) RequireVgpr(inst, memory_src::kOffset);
  LegalizeStoredData(inst);
}

void SCOperandLegalizeVisitor::LegalizeScratch(SCMachineInstScratch& inst) {
  if (inst.IsSrcImmediate(memory_src::kOffset)) MoveSrcToSgpr(inst, memory_src::kOffset);
  LegalizeStoredData(inst);
}

}  // namespace qor::sc
