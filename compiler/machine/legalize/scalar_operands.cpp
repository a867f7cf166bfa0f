// The operands of scalar-ALU, scalar-memory, control and pseudo instructions.
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/legalize/constant_bus.h"
#include "compiler/machine/legalize/lane_mask_phis.h"
#include "compiler/machine/legalize/operand_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMaxStoredDwords = 4;

bool HasZeroLow32(const SCMachineOperand* operand) {
  return operand && operand->IsImmediate() && operand->Imm32() == 0;
}

bool IsWidthLoadable(u32 dwords) { return dwords == 0 || (std::has_single_bit(dwords) && dwords <= 16); }

}  // namespace

// No copy gives a scalar access a base that lies in VGPRs, whose lanes may differ: that stays, and so does a second
// offset that no generation encodes. The steps after a form that stays still legalize the rest.
void SCOperandLegalizeVisitor::LegalizeScalarAddress(SCMachineInst& inst) {
  using namespace scalar_memory_src;
  if (inst.Is(SScratchLoadDwordx, SScratchStoreDwordx)) RaiseUnsupportedForm(inst, "there is no scalar scratch access");
  if (inst.IsSrcVgpr(kBase)) {
    RaiseUnsupportedForm(inst, "the base of a scalar access is a VGPR");
  } else if (inst.IsSrcImmediate(kBase) && inst.GetSrcSlot(kBase).size == 8) {
    SplitLiteral64(inst, kBase);
  } else if (inst.GetSrc(kBase) && !inst.IsSrcSgpr(kBase)) {
    MoveSrcToSgpr(inst, kBase);
  }

  const SCMachineOperand* const second = inst.GetSrc(kSecondOffset);
  if (!second || HasZeroLow32(second)) return;
  if (!isa_.SmemLoadAcceptsForm(SmemOffsetForm::Form2)) {
    RaiseUnsupportedForm(inst, "a scalar access has only one offset");
  } else if (second->IsImmediate()) {
    MoveSrcToSgpr(inst, kSecondOffset);
  } else if (!second->IsSgpr()) {
    RaiseUnsupportedForm(inst, "the second offset of a scalar access is not scalar");
  }
}

bool SCOperandLegalizeVisitor::HasUnencodableOffset(const SCMachineInst& inst) const {
  return switches_.legalizeScalarOperands && inst.IsSrcImmediate(scalar_memory_src::kOffset) &&
         !isa_.IsScalarMemOffsetValid(inst.GetSrc(scalar_memory_src::kOffset)->Imm32());
}

namespace {

// A literal offset counts dwords: a byte offset between them reaches the hardware only from a register.
bool IsOffsetExactAsLiteral(const SCMachineInst& inst) {
  return inst.GetSrc(scalar_memory_src::kOffset)->Imm32() % 4 == 0;
}

// A merge copies whole dwords: a part that starts inside a dword moves down to the bottom of a register of its own,
// zero-extended, in the file of the dword that holds it.
constexpr u32 kDwordBytes = 4, kDwordBits = 32, kFieldWidthShift = 16;

bool IsPartInsideDword(const SCMachineSrcSlot& part) {
  return part.operand && !part.operand->IsImmediate() && part.offset % kDwordBytes != 0;
}

bool HasPartCrossingDword(const SCMachineInst& merge) {
  for (u32 i = 0; i < merge.GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot part = merge.GetSrcSlot(i);
    if (IsPartInsideDword(part) && part.offset % kDwordBytes + part.size > kDwordBytes) return true;
  }
  return false;
}

void MoveMergedPartsDown(SCMachineInst& merge, SCSubDwordExpander& fields) {
  for (u32 i = 0; i < merge.GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot part = merge.GetSrcSlot(i);
    if (!IsPartInsideDword(part)) continue;
    if (part.operand->IsVgpr()) {
      fields.Expand(merge, i, SrcExtension::Zero);
      continue;
    }
    const u32 firstBit = 8 * (part.offset % kDwordBytes), width = 8 * part.size;
    MachineBuilder b = MachineBuilder::Before(&merge);
    SCMachineInst* const moved = firstBit + width == kDwordBits
                                     ? b.Emit(SLshrB32, ContainingDword(part), firstBit)
                                     : b.Emit(SBfeU32, ContainingDword(part), firstBit | width << kFieldWidthShift);
    merge.SetSrc(i, moved->GetDst());
  }
}

}  // namespace

// The join mask is a 32-bit register of its own.
void SCOperandLegalizeVisitor::VisitSop1(SCMachineInst& inst) {
  EnsureFixedSrcSlots(inst);
  LegalizeScalarSources(inst);
  const OperandKind mask = inst.GetSrcKind(0);
  if (inst.Is(SCbranchJoin) && mask != OperandKind::Sgpr && mask != OperandKind::VirtualSgpr) MoveSrcToSgpr(inst, 0);
}

void SCOperandLegalizeVisitor::VisitSop2(SCMachineInstSop2& inst) {
  EnsureFixedSrcSlots(inst);
  LegalizeScalarSources(inst);
}

void SCOperandLegalizeVisitor::VisitSopc(SCMachineInstSopc& inst) {
  EnsureFixedSrcSlots(inst);
  LegalizeScalarSources(inst);
}

void SCOperandLegalizeVisitor::VisitSoppBranch(SCMachineInst& inst) {
  EnsureFixedSrcSlots(inst);
  LegalizeScalarSources(inst);
}

// The hardware-register accesses keep their sources as they are.
void SCOperandLegalizeVisitor::VisitSopk(SCMachineInstSopk& inst) { EnsureFixedSrcSlots(inst); }

void SCOperandLegalizeVisitor::VisitSmemLoad(SCMachineInstSmemLoad& inst) {
  LegalizeScalarAddress(inst);
  if (!inst.IsSrcImmediate(scalar_memory_src::kOffset) && !inst.IsSrcSgpr(scalar_memory_src::kOffset)) {
    RaiseUnsupportedForm(inst, "the offset of a scalar load is not scalar");
  }
  if (HasUnencodableOffset(inst) &&
      (!isa_.SmemLoadAcceptsForm(SmemOffsetForm::Literal) || !IsOffsetExactAsLiteral(inst))) {
    MoveSrcToSgpr(inst, scalar_memory_src::kOffset);
  }
  // A three-dword load reads four.
  const u32 dwords = inst.GetDst() ? inst.GetDst()->Dwords() : 0;
  if (switches_.rewriteForms && dwords == 3) inst.GetDst()->size = 16;
  if (switches_.rewriteForms && !IsWidthLoadable(dwords) && dwords != 3) {
    RaiseUnsupportedForm(inst, "no scalar load has this size");
  }
  LegalizeScalarSources(inst);
}

// An immediate offset that the encoding cannot hold moves into M0.
void SCOperandLegalizeVisitor::VisitSmemStore(SCMachineInstSmemStore& inst) {
  LegalizeScalarAddress(inst);
  const SCMachineOperand* const offset = inst.GetSrc(scalar_memory_src::kOffset);
  if (offset && offset->IsImmediate()) {
    if (HasUnencodableOffset(inst) &&
        (!isa_.SmemStoreAcceptsForm(SmemOffsetForm::Literal) || !IsOffsetExactAsLiteral(inst))) {
      MoveSrc1ToM0(inst);
    }
  } else if (!offset ||
             !(offset->IsM0() || (offset->IsSgpr() && isa_.SmemStoreAcceptsForm(SmemOffsetForm::Register)))) {
    RaiseUnsupportedForm(inst, "a scalar store takes its offset from M0");
  }
  const u32 dwords = inst.GetSrcSlot(scalar_memory_src::kData).Dwords();
  if (switches_.rewriteForms && (!std::has_single_bit(dwords) || dwords > kMaxStoredDwords)) {
    RaiseUnsupportedForm(inst, "no scalar store has this size");
  }
  LegalizeScalarSources(inst);
}

void SCOperandLegalizeVisitor::VisitSmemCache(SCMachineInstSmemCache& inst) {
  RaiseUnsupportedForm(inst, "only the encoder controls the scalar cache");
}

void SCOperandLegalizeVisitor::VisitControl(SCMachineInstControl& inst) {
  if (!inst.IsSrcImmediate(0) || !inst.IsSrcImmediate(1)) return;
  if (inst.Is(IfWvF32, IfWvI32, IfWvU32)) MoveSrcToSgpr(inst, 1);
  if (inst.Is(IfWvF64, IfWvI64, IfWvU64)) SplitLiteral64(inst, 1);
}

void SCOperandLegalizeVisitor::VisitFence(SCMachineInstFence& inst) {
  if (switches_.legalizeScalarOperands && inst.Is(SMemtime, SMemrealtime) && inst.GetDst()->IsVgpr()) {
    CopyScalarResultToVgpr(inst);
  }
}

void SCOperandLegalizeVisitor::VisitPseudo(SCMachineInst& inst) {
  if (inst.IsPhi() && inst.GetDstKind() == OperandKind::LaneMask) {
    LowerLaneMaskPhi(inst);
  } else if (inst.Is(Merge)) {
    if (HasPartCrossingDword(inst)) return RaiseUnsupportedForm(inst, "a merged part crosses a dword");
    MoveMergedPartsDown(inst, fields_);
  } else if (inst.Is(LaneActive)) {
    RequireVgpr(inst, 0);
  } else if (inst.Is(DivStepU32)) {
    for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
      if (inst.SrcNeedsLiteral(i)) MoveSrcToSgpr(inst, i);
    }
  }
}

}  // namespace qor::sc
