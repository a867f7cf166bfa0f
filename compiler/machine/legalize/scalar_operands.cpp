// The operands of scalar-ALU, scalar-memory, control and pseudo instructions.
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/legalize/constant_bus.h"
#include "compiler/machine/legalize/lane_mask_phis.h"
#include "compiler/machine/legalize/operand_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMaxLoadedDwords = 16, kMaxStoredDwords = 4;

// What no copy mends in the address of a scalar access, or null.
const char* ScalarAddressFault(const SCMachineInst& inst, const SCIsaGeneration& isa) {
  if (inst.Is(SScratchLoadDwordx, SScratchStoreDwordx)) return "there is no scalar scratch access";
  if (inst.IsSrcVgpr(scalar_memory_src::kBase)) return "the base of a scalar access is a VGPR";
  const SCMachineOperand* const second = inst.GetSrc(scalar_memory_src::kSecondOffset);
  if (!second || (second->IsImmediate() && second->Imm32() == 0)) return nullptr;
  if (!isa.SmemLoadAcceptsForm(SmemOffsetForm::Form2) || (!second->IsImmediate() && !second->IsSgpr())) {
    return "a scalar access has only one offset";
  }
  return nullptr;
}

void LegalizeScalarAddress(SCMachineInst& inst) {
  if (inst.IsSrcImmediate(scalar_memory_src::kBase) && inst.GetSrcSlot(scalar_memory_src::kBase).size == 8)
    SplitLiteral64(inst, scalar_memory_src::kBase);
  if (!inst.IsSrcSgpr(scalar_memory_src::kBase)) MoveSrcToSgpr(inst, scalar_memory_src::kBase);
  if (inst.IsSrcImmediate(scalar_memory_src::kSecondOffset) &&
      inst.GetSrc(scalar_memory_src::kSecondOffset)->Imm32() != 0) {
    MoveSrcToSgpr(inst, scalar_memory_src::kSecondOffset);
  }
}

bool HasOversizedOffset(const SCMachineInst& inst, const SCIsaGeneration& isa) {
  return inst.IsSrcImmediate(scalar_memory_src::kOffset) &&
         !isa.IsScalarMemOffsetValid(inst.GetSrc(scalar_memory_src::kOffset)->Imm32());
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

// A three-dword load reads four.
u32 LoadedDwords(const SCMachineInst& load) {
  const u32 dwords = load.GetDst()->Dwords();
  return dwords == 3 ? 4 : dwords;
}

}  // namespace

void SCOperandLegalizeVisitor::VisitSop1(SCMachineInst& inst) {
  LegalizeScalarSources(inst);
  if (inst.Is(SCbranchJoin) && !inst.IsSrcSgpr(0)) MoveSrcToSgpr(inst, 0);
}

void SCOperandLegalizeVisitor::VisitSop2(SCMachineInstSop2& inst) { LegalizeScalarSources(inst); }
void SCOperandLegalizeVisitor::VisitSopc(SCMachineInstSopc& inst) { LegalizeScalarSources(inst); }
void SCOperandLegalizeVisitor::VisitSoppBranch(SCMachineInst& inst) { LegalizeScalarSources(inst); }

void SCOperandLegalizeVisitor::VisitSmemLoad(SCMachineInstSmemLoad& inst) {
  if (const char* const fault = ScalarAddressFault(inst, isa_)) return RaiseUnsupportedForm(inst, fault);
  if (!inst.IsSrcImmediate(scalar_memory_src::kOffset) && !inst.IsSrcSgpr(scalar_memory_src::kOffset)) {
    return RaiseUnsupportedForm(inst, "the offset of a scalar load is not scalar");
  }
  const u32 dwords = LoadedDwords(inst);
  if (!std::has_single_bit(dwords) || dwords > kMaxLoadedDwords) {
    return RaiseUnsupportedForm(inst, "no scalar load has this size");
  }

  LegalizeScalarAddress(inst);
  if (HasOversizedOffset(inst, isa_) && !isa_.SmemLoadAcceptsForm(SmemOffsetForm::Literal)) {
    MoveSrcToSgpr(inst, scalar_memory_src::kOffset);
  }
  if (inst.GetDst()->Dwords() == 3) inst.GetDst()->size = 4 * dwords;
  LegalizeScalarSources(inst);
}

void SCOperandLegalizeVisitor::VisitSmemStore(SCMachineInstSmemStore& inst) {
  if (const char* const fault = ScalarAddressFault(inst, isa_)) return RaiseUnsupportedForm(inst, fault);
  // An immediate offset that the encoding cannot hold moves into M0.
  const SCMachineOperand& offset = *inst.GetSrc(scalar_memory_src::kOffset);
  if (!offset.IsImmediate() && !offset.IsM0() &&
      !(offset.IsSgpr() && isa_.SmemStoreAcceptsForm(SmemOffsetForm::Register))) {
    return RaiseUnsupportedForm(inst, "a scalar store takes its offset from M0");
  }
  const u32 dwords = inst.GetSrcSlot(scalar_memory_src::kData).Dwords();
  if (!std::has_single_bit(dwords) || dwords > kMaxStoredDwords) {
    return RaiseUnsupportedForm(inst, "no scalar store has this size");
  }

  LegalizeScalarAddress(inst);
  if (HasOversizedOffset(inst, isa_) && !isa_.SmemStoreAcceptsForm(SmemOffsetForm::Literal)) MoveSrc1ToM0(inst);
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
