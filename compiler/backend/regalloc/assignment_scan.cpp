// Colours one file in a single forward scan. In SSA form all that is live at a definition has its register by then, so
// no choice is ever taken back.
#include "compiler/backend/regalloc/memory_clauses.h"
#include "compiler/backend/regalloc/reg_file.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// Keeps some destinations of a block apart from a set of values that are not live there. The registers of those that
// have one join the taken ones in the register file's alternative set; those that come later get conflicts with the
// registers that the destinations took.
class Guard {
 public:
  Guard(SCArena& arena, const SCLateFileState& state, SCConflictMatrix& conflicts)
      : state_(state), conflicts_(conflicts), taken_(arena, state.regCount), unassigned_(arena) {}

  void Reset(const SCRegSet* values, bool guardsLaterOnes) {
    values_ = values;
    if (!values) return;
    taken_.ClearAll();
    unassigned_.clear();
    for (u32 value : *values) {
      if (!state_.assignment[value].IsValid() && guardsLaterOnes) unassigned_.push_back(value);
    }
  }

  bool IsActive() const { return values_ != nullptr; }

  // Makes the alternative set current. A value in one lane takes its whole register there: the lanes that the file
  // keeps are those of the values live at the current point.
  void Avoid(SCRegFile& registers) const {
    registers.UseAlternative();
    for (u32 value : *values_) {
      const RegLocation location = state_.assignment[value];
      if (location.IsValid()) registers.Occupy(RegLocation::Of(u32(location.reg)));
    }
  }

  void NoteAssignment(u32 reg, bool isGuarded) {
    if (!values_ || !isGuarded || !taken_.Insert(reg)) return;
    for (u32 later : unassigned_) {
      if (!state_.assignment[later].IsValid()) conflicts_.AddRange(later, reg, 1);
    }
  }

 private:
  const SCLateFileState& state_;
  SCConflictMatrix& conflicts_;
  const SCRegSet* values_ = nullptr;
  SCBitVector taken_;
  SCArenaVector<u32> unassigned_;
};

class AssignmentScan {
 public:
  AssignmentScan(SCLatePass& pass, const AssignmentPolicy& policy)
      : pass_(pass),
        policy_(policy),
        file_(pass.file),
        state_(pass.State()),
        conflicts_(state_.conflicts),
        registers_(pass.arena, conflicts_, state_.regCount, pass.GetRegisterBudget(file_), policy.pressure,
                   pass.compiler.Isa().GetWaveSize(), policy.spreadLoads),
        parked_(pass.arena, state_, conflicts_),
        phiGuard_(pass.arena, state_, conflicts_),
        operands_(pass.arena) {
    if (pass.compiler.IsOptionEnabled(Option::Xnack)) clauses_.emplace(pass.arena, file_);
  }

  AssignmentResult Run() {
    pass_.SeedUsedRegisters(file_);
    std::fill(state_.assignment.begin() + pass_.Numbering().firstReg, state_.assignment.end(), RegLocation{});

    for (SCMachineBlock* block : pass_.function->blocks) {
      EnterBlock(LateInfo(block), block->IsLoopHeader());
      for (SCMachineInst* inst : block->Insts()) {
        if (!Visit(inst)) return Fail(registers_.CountInUse());
      }
      if (clauses_) ReleaseKilledSources(clauses_->LeaveBlock(block), /*early=*/false);
    }
    if (file_ == RegFile::Scalar && !HasRoomForSetupRegisters(pass_)) {
      AssignmentResult result = Fail(state_.usedRegs.Count());
      result.leavesNoRoomForSetup = true;
      return result;
    }
    return {true};
  }

 private:
  // A value without a register is live only along a path on which the wave skips its definition.
  void EnterBlock(const SCLateBlockInfo& block, bool isLoopHeader) {
    registers_.Reset();
    for (u32 value : *block.liveIn) {
      const RegLocation location = state_.assignment[value];
      if (!location.IsValid()) continue;
      registers_.Occupy(location);
      state_.usedRegs.Set(u32(location.reg));
    }
    parked_.Reset(block.parked, /*guardsLaterOnes=*/true);
    phiGuard_.Reset(block.phiGuard, /*guardsLaterOnes=*/isLoopHeader);
    if (clauses_) clauses_->EnterBlock();
  }

  // The next colouring starts from the program as it was.
  AssignmentResult Fail(u32 registersInUse) {
    if (clauses_) {
      for (SCMachineInst* note : clauses_->Notes()) note->Unlink();
    }
    return {false, registersInUse};
  }

  bool Visit(SCMachineInst* inst) {
    if (clauses_) ReleaseKilledSources(clauses_->Visit(inst), /*early=*/false);
    registers_.UseMain();
    operands_.Gather(inst, file_);
    ReleaseKilledSources(inst, operands_.srcs, /*early=*/false);
    if (const Guard* guard = GuardOf(inst)) guard->Avoid(registers_);
    for (const auto& [index, first, count] : operands_.dsts) {
      if (!AssignDestination(inst, index, /*firstAttempt=*/true) && !AssignAgain(inst, index)) return false;
    }
    if (IsPixelExport(inst)) NoteExportReads(inst);
    ReleaseKilledSources(inst, operands_.srcs, /*early=*/true);
    for (const auto& [index, first, count] : operands_.dsts) Release(first, count, LateInfo(inst).dsts[index].dead);
    return true;
  }

  // Null does nothing.
  void ReleaseKilledSources(const SCMachineInst* inst, bool early) {
    if (!inst) return;
    ForEachSource(inst, file_, [&](u32 index, u32 first, u32 count) {
      ReleaseIfKilled(inst, {index, first, count}, early);
    });
  }
  void ReleaseKilledSources(const SCMachineInst* inst, std::span<const SCFileOperand> srcs, bool early) {
    for (const SCFileOperand& src : srcs) ReleaseIfKilled(inst, src, early);
  }
  void ReleaseIfKilled(const SCMachineInst* inst, const SCFileOperand& operand, bool early) {
    const SCLateSrcInfo& src = LateInfo(inst).srcs[operand.index];
    if (src.early != early) return;
    Release(operand.first, operand.count,
            clauses_ ? src.lastUse & ~clauses_->Deferred(inst, operand.index) : src.lastUse);
  }

  // An export reads its registers after it has issued. A pixel shader's exports come in a row, and each may first pack
  // its data into registers of its own, which then stay off those that an earlier export reads.
  bool IsPixelExport(const SCMachineInst* inst) const {
    return inst->IsExport() && pass_.compiler.Stage() == SCStage::Pixel;
  }
  void NoteExportReads(const SCMachineInst* inst) {
    ForEachSource(inst, file_, [&](u32, u32 first, u32 count) {
      for (u32 i = first; i < first + count; ++i) {
        if (state_.assignment[i].IsValid()) registers_.NoteExportRead(u32(state_.assignment[i].reg));
      }
    });
  }

  // The phis of a block whose predecessors' copies others outlive, and the writes that also reach switched-off lanes.
  const Guard* GuardOf(const SCMachineInst* inst) const {
    const Guard* const guard = inst->IsPhi() ? &phiGuard_ : IsWholeWave(inst) ? &parked_ : nullptr;
    return guard && guard->IsActive() ? guard : nullptr;
  }

  // Ends the open clause before the instruction, which frees what it held, and starts a new one there. An insisted
  // register may then also lie beyond the limit.
  bool AssignAgain(SCMachineInst* inst, u32 index) {
    if (SCMachineInst* const clauseEnd = clauses_ ? clauses_->BreakBefore(inst) : nullptr) {
      ReleaseKilledSources(clauseEnd, /*early=*/false);
      clauses_->Visit(inst);
    }
    return AssignDestination(inst, index, /*firstAttempt=*/false);
  }

  void Release(u32 first, u32 count, const DwordMask& which) {
    for (u32 i = 0; i < count; ++i) {
      if (which[i] && state_.assignment[first + i].IsValid()) registers_.Release(state_.assignment[first + i]);
    }
  }

  bool AssignDestination(const SCMachineInst* inst, u32 index, bool firstAttempt) {
    const SCMachineOperand* const dst = inst->GetDst(index);
    const u32 value = u32(dst->reg);
    const Guard* const guard = GuardOf(inst);
    const RegLocation location =
        IsPhysical(dst) ? RegLocation::Of(value) : registers_.ChooseRegister(MakeRequest(inst, index, firstAttempt));
    if (!location.IsValid()) return false;

    if (IsPhysical(dst)) registers_.Take(location, dst->Dwords());
    for (u32 i = 0; i < dst->Dwords(); ++i) {
      const u32 reg = u32(location.reg) + i;
      state_.assignment[value + i] = {i16(reg), location.lane};
      state_.usedRegs.Set(reg);
      for (Guard* each : {&parked_, &phiGuard_}) each->NoteAssignment(reg, each == guard);
    }
    return true;
  }

  RegisterRequest MakeRequest(const SCMachineInst* inst, u32 index, bool firstAttempt) const {
    const SCLateDstInfo& info = LateInfo(inst).dsts[index];
    const DestinationPreference preference = pass_.GetDestinationPreference(inst, index, policy_.useRecordedLocations);
    const bool insists = preference.valid && preference.hard;
    return {
        .value = u32(inst->GetDstRegister(index)),
        .count = inst->GetDst(index)->Dwords(),
        .alignment = info.alignment,
        .preferred = preference.valid && (insists || policy_.honorHints) ? preference.location : RegLocation{},
        .insists = insists,
        .firstAttempt = firstAttempt,
        .isLaneSpill = IsLaneSpill(inst),
        .isPixelExport = IsPixelExport(inst),
        .isLoad = inst->IsLoad(),
    };
  }

  SCLatePass& pass_;
  const AssignmentPolicy& policy_;
  RegFile file_;
  SCLateFileState& state_;
  SCConflictMatrix conflicts_;  // What the guards add holds for this colouring only.
  SCRegFile registers_;
  Guard parked_;
  Guard phiGuard_;
  std::optional<SCClauseTracker> clauses_;  // Where a memory access is issued again after a fault.
  SCFileOperands operands_;                 // Of the instruction being visited.
};

}  // namespace

AssignmentResult AssignRegisters(SCLatePass& pass, const AssignmentPolicy& policy) {
  return AssignmentScan(pass, policy).Run();
}

}  // namespace qor::sc
