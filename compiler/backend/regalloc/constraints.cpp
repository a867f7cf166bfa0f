// Turns what instructions demand of their registers into copies, ties and marks that the colouring can always honour.
#include "compiler/backend/regalloc/copies.h"
#include "compiler/backend/regalloc/memory_clauses.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/ir/user_data_id.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

constexpr u32 kMaskSrcOfBreak = 1;
constexpr u32 kAddendSrc = 2;
constexpr u32 kInterpPartialSrc = 3;
constexpr u32 kQuotientSrc = 0;
constexpr u32 kRemainderSrc = 1;

void Pin(const SCMachineInst* inst) { LateInfo(inst).flags.Set(LateInstFlag::Pinned); }

void SetEarly(const SCMachineInst* inst, std::initializer_list<u32> indices) {
  for (u32 index : indices) {
    if (index >= inst->GetNumSrcSlots()) continue;
    LateInfo(inst).srcs[index].early = true;
    LateInfo(inst).flags.Set(LateInstFlag::EarlySource);
  }
}

void SetScalarSourcesEarly(const SCMachineInst* inst) {
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    if (inst->IsSrcSgpr(i)) SetEarly(inst, {i});
  }
}

// With these, a load leaves its result alone where the page is not resident.
bool ReturnsStatus(const SCMachineInst& inst) {
  if (const auto* image = inst.As<SCMachineInstImage>()) return image->tfe || image->lwe;
  const auto* const buffer = inst.As<SCMachineInstBuffer>();
  return buffer && buffer->tfe;
}

// Buffer and image atomics return the old value in the registers of their data.
bool ReturnsInDataRegisters(const SCMachineInst& inst) {
  return inst.IsAtomic() && inst.GetDst() && inst.GetDst()->IsVgpr() && !inst.IsDs() && !inst.IsFlatForm();
}

bool IsWholeCopy(const SCMachineInst& inst) {
  if (inst.Is(Op::VMovB32, Op::VMovB64, Op::SMovB32, Op::SMovB64)) return inst.GetDstKind() == inst.GetSrcKind(0);
  if (!inst.Is(Op::Merge) || inst.GetNumSrcSlots() != 1) return false;
  const SCMachineSrcSlot src = inst.GetSrcSlot(0);
  return IsPhysical(src.operand) || (inst.GetNumDsts() == 1 && src.operand->kind == inst.GetDstKind() &&
                                     src.size == inst.GetDst()->size && src.offset == 0);
}

class ConstraintSetup {
 public:
  explicit ConstraintSetup(SCLatePass& pass)
      : pass_(pass), isa_(pass.compiler.Isa()), widenedRingTable_(WidenedRingTable(pass)), inputCopies_(pass.arena) {}

  // Backwards, so that the copies for the phis of a block's successors are there when the block is visited.
  void RunOnFunction() {
    for (SCMachineBlock* block : Reversed(pass_.function->blocks)) {
      for (SCMachineInst* inst : block->Insts().Early()) Visit(inst);
      if (block->IsMainEntry()) SetUpEntryBlock(pass_, inputCopies_);
      JoinBranchValues(pass_, block);
      SetUpStackOps(pass_, block);
    }
  }

 private:
  void Visit(SCMachineInst* inst) {
    if (pass_.M0NeedsCopies()) CarryM0Value(inst);
    if (pass_.cfg.HoldsOperand(inst)) LateInfo(inst).flags.Set(LateInstFlag::Registered);
    VisitByOpcode(inst);
    if (inst->GetNumDsts() == 0 || LateInfo(inst).Has(LateInstFlag::Unassigned)) return;

    if (inst->IsPhi() && FileOf(inst->GetDst())) LowerPhi(pass_, inst, CopyNumbering::Compiler);
    for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
      if (IsPhysical(inst->GetDst(i))) ReleaseHardwareRegister(inst, i);
    }
    MarkEarlySources(inst);
    if (FileOf(inst->GetDst())) {
      AddTies(inst);
      if (const std::optional<u32> src = WishedTie(*inst)) LateInfo(inst).dsts[0].WishTie(*src);
    }
    MarkMemorySources(inst);
  }

  // The SGPR or constant that M0 was loaded from stays live up to the reader.
  static void CarryM0Value(SCMachineInst* inst) {
    for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
      if (inst->GetSrcKind(i) != OperandKind::VirtualM0) continue;
      inst->CopySrcFrom(inst->Is(Op::Call) ? i : inst->GetNumSrcSlots(), 0, inst->GetSrcDef(i));
      LateInfo(inst).Update(*inst);
      return;
    }
  }

  void VisitByOpcode(SCMachineInst* inst) {
    switch (inst->Opcode()) {
      case Op::Ret:
        if (SCMachineInst* const address = inst->GetSrcDef(0)) address->flags.Set(MachineInstFlag::Flag4);
        CopyResults(inst);
        break;
      case Op::RetValues: CopyResults(inst); break;
      case Op::InitArgs:
        // A function without arguments has nothing to copy, and its init_args nothing to hold in place.
        if (inst->GetDstKind() != OperandKind::None) CopyArguments(inst);
        break;
      case Op::InitRetAddr: CopyArguments(inst); break;
      case Op::Break:
      case Op::Continue:
        // The mask is updated in place, which a copy in memory would miss.
        if (const SCMachineInst* mask = inst->GetSrcDef(kMaskSrcOfBreak)) Pin(mask);
        break;
      case Op::Call:
      case Op::DivStepU32: Pin(inst); break;
      default: break;
    }
    const bool isLinkageInput = LinkageInputOf(*inst) != LinkageInput::None;
    pass_.stackInitOperand |= isLinkageInput && pass_.hasStackOps;
    if (isLinkageInput || StackLevelOf(*inst) == StackLevel::StackPointer) {
      LateInfo(inst).flags.Set(LateInstFlag::Unassigned);
    }
  }

  void CopyResults(SCMachineInst* inst) {
    for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
      if (inst->GetSrcKind(i) == OperandKind::StackObject) continue;
      const SCArgLocation* const location = ResultLocation(*inst, i);
      const std::optional<RegFile> file = location ? FileOfLocation(*location) : std::nullopt;
      if (file)
        IsolateSource(pass_, MachineBuilder::BeforeTerminators(inst->Block()), inst, i, *file, CopyShape::Merge);
    }
    Pin(inst);
  }

  // A source that the calling convention gives no location, as one that an M0 reader gained, is read where it is.
  const SCArgLocation* ResultLocation(const SCMachineInst& inst, u32 index) const {
    const SCFunctionInterface& interface = pass_.function->Interface();
    if (inst.Is(Op::Ret)) return interface.returnAddress;
    return index < interface.returnValues.size() ? interface.returnValues[index] : nullptr;
  }

  void CopyArguments(SCMachineInst* inst) {
    for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
      if (!FileOf(inst->GetDst(i))) continue;
      IsolateDestination(pass_, MachineBuilder::AfterEntryPseudos(inst->Block()), inst, i, CopyShape::Merge);
    }
    Pin(inst);
  }

  // The merge that widens the ring table's address for the load of the scratch descriptor, where scratch may be set
  // up: it already reads the table's address out of its hardware register, and needs no copy in front of it.
  static SCMachineInst* WidenedRingTable(const SCLatePass& pass) {
    const SCMachineInst* const descriptor = pass.MaySetUpScratch() ? pass.cfg.scratchDescriptorInput : nullptr;
    SCMachineInst* const address = descriptor && descriptor->GetNumSrcSlots() != 0 ? descriptor->GetSrcDef(0) : nullptr;
    return address && address->Is(Op::Merge) ? address : nullptr;
  }

  static bool IsRingTableInput(const SCMachineInst& inst) {
    return inst.Is(Op::InitOpnd) &&
           inst.Cast<SCMachineInstInitValue>().inputKind == ToUnderlying(UserDataId::RingTable);
  }

  // What arrives in a hardware register is copied out of it. What is only computed into one may as well go elsewhere,
  // unless a relative move addresses it.
  void ReleaseHardwareRegister(SCMachineInst* inst, u32 index) {
    const SCMachineOperand* const dst = inst->GetDst(index);
    const RegFile file = *FileOf(dst);
    const MachineReg physical{dst->kind, dst->reg, 4 * dst->Dwords()};
    const bool hasSources = inst->GetNumSrcSlots() != 0;
    if (hasSources && pass_.files[file].indirectRegs.Test(u32(dst->reg))) return Pin(inst);

    SCMachineInst* copy = widenedRingTable_;
    if (!copy || !IsRingTableInput(*inst)) {
      const MachineReg fresh = pass_.NewRegister(file, physical.size);
      inst->SetDst(index, fresh.kind, fresh.reg, fresh.size);
      LateInfo(inst).Update(*inst);
      if (hasSources) return;
      SCMachineBlock* const block = inst->Block();
      const MachineBuilder at =
          inst->IsEntryPseudo() ? MachineBuilder::AfterEntryPseudos(block) : MachineBuilder::After(inst);
      copy = IsolateDestination(at, inst, index, physical);
    }
    const bool isScratchInput = inst == pass_.cfg.scratchDescriptorInput || inst == pass_.cfg.scratchOffsetInput;
    if (isScratchInput && pass_.MaySetUpScratch()) Pin(copy);
    if (inst->Block()->IsMainEntry() && inst->IsEntryPseudo() &&
        std::ranges::find(inputCopies_, copy) == inputCopies_.end()) {
      inputCopies_.push_back(copy);
    }
  }

  // Instructions that write a result before they have read all their sources.
  void MarkEarlySources(const SCMachineInst* inst) const {
    if (inst->Is(Op::VInterpP1F32)) {
      if (pass_.compiler.Chip().flags.Has(SCChipFlag::InterpolateHalfFromVertex0)) SetEarly(inst, {1});
    } else if (inst->Is(Op::VQsadPkU16U8, Op::VMqsadPkU16U8, Op::VMqsadU32U8) && isa_.QsadNeedsEarlySources()) {
      SetEarly(inst, {0, 1});
    } else if (inst->IsExport() && inst->Cast<SCMachineInstExport>().halfData && !isa_.HasOpcode(Op::VLshlOrB32)) {
      SetEarly(inst, {0, 2});
    }
    const bool writesCarry = inst->IsValu() && IsInFile(inst->GetDst(1), RegFile::Scalar);
    const bool isLongBranch = inst->IsBlockBranch() && IsInFile(inst->GetDst(), RegFile::Scalar);
    if (writesCarry || isLongBranch) SetScalarSourcesEarly(inst);
    // Its expansion reads the quotient and the remainder after it has written other results; the divisor it reads
    // first, in the instruction that writes the difference.
    if (inst->Is(Op::DivStepU32)) {
      for (const u32 index : {kQuotientSrc, kRemainderSrc}) {
        if (inst->IsSrcSgpr(index)) SetEarly(inst, {index});
      }
    }
  }

  // An atomic that may leave its result unwritten reads the zeros too, but its result takes the registers of its data.
  void AddTies(SCMachineInst* inst) {
    if (ReturnsStatus(*inst)) TieToZeroTuple(pass_, inst);
    if (ReturnsInDataRegisters(*inst)) {
      TieDestinationToSource(pass_, inst, memory_src::kData);
    } else if (inst->Is(Op::VInterpP2F32)) {
      TieDestinationToSource(pass_, inst, kInterpPartialSrc);
    } else if (inst->Is(Op::VMacF16, Op::VMacF32, Op::VMacLegacyF32, Op::VWritelaneB32) && inst->GetSrc(kAddendSrc)) {
      TieDestinationToSource(pass_, inst, kAddendSrc);
    }
  }

  // The source in whose register the result makes the instruction shorter, or needless.
  std::optional<u32> WishedTie(const SCMachineInst& inst) const {
    const bool hasMacForm =
        inst.Is(Op::VMadF32) ||
        (inst.Is(Op::VMadLegacyF32) &&
         (isa_.HasOpcode(Op::VMacLegacyF32) || pass_.compiler.IsOptionEnabled(Option::RelaxedMultiplyZero)));
    if (hasMacForm && inst.IsSrcVgpr(kAddendSrc)) return kAddendSrc;
    if (inst.Is(Op::SAddI32, Op::SMulI32) && inst.IsSrcSgpr(0) && IsShortLiteral(inst.GetSrc(1))) return 0;
    if (inst.Is(Op::SCmpselI32, Op::SCmpselU32) && inst.IsSrcSgpr(3) && IsShortLiteral(inst.GetSrc(2))) return 3;
    if (inst.IsValu() && inst.AsValu()->HasPartialDst()) return u32(inst.AsValu()->PreservedSrcIndex());
    if (pass_.copyHints && IsWholeCopy(inst) && FileOf(inst.GetDst()) == FileOf(inst.GetSrc(0))) return 0;
    return std::nullopt;
  }

  // Fits the immediate field of the two-address scalar forms, and has no inline constant.
  bool IsShortLiteral(const SCMachineOperand* operand) const {
    if (!operand->IsImmediate()) return false;
    return i32(operand->Imm32()) == i16(operand->Imm32()) && !isa_.IsInlineConstant32(operand->Imm32());
  }

  SCLatePass& pass_;
  const SCIsaGeneration& isa_;
  SCMachineInst* const widenedRingTable_;
  SCArenaVector<SCMachineInst*> inputCopies_;
};

}  // namespace

LinkageInput LinkageInputOf(const SCMachineInst& inst) {
  using enum LinkageInput;
  if (!inst.Is(Op::InitOpnd) || inst.GetDstKind() != OperandKind::VirtualSgpr) return None;
  const auto kind = LinkageInput(inst.Cast<SCMachineInstInitValue>().inputKind);
  return kind == ScratchDescriptor || kind == ScratchOffset || kind == StackPointer ? kind : None;
}

StackLevel StackLevelOf(const SCMachineInst& inst) {
  const auto* const stackOp = inst.As<SCMachineInstStackAlloc>();
  return stackOp ? StackLevel(stackOp->level) : StackLevel::None;
}

void MarkMemorySources(SCMachineInst* inst) {
  const MemoryClause clause = MemoryClauseOf(*inst);
  const bool isRetried = clause != MemoryClause::None && clause != MemoryClause::VectorAtomic;
  if (!isRetried || !inst->Compiler().IsOptionEnabled(Option::Xnack)) return;
  const RegFile file = *FileOfClause(clause);
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    if (IsInFile(inst->GetSrc(i), file) && !LateInfo(inst).IsTiedSource(i)) SetEarly(inst, {i});
  }
}

void SetUpConstraints(SCLatePass& pass) {
  for (SCLateFunctionInfo* function : pass.functions) {
    pass.function = function;
    ConstraintSetup(pass).RunOnFunction();
  }
}

}  // namespace qor::sc
